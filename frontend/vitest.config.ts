import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { buildStampDefines } from "./buildInfo";

export default defineConfig({
  plugins: [react()],
  define: buildStampDefines(fileURLToPath(new URL(".", import.meta.url))),
  test: {
    environment: "jsdom",
    include: ["{bridge,shell,wizard,presets,filmstrip,tools,settings}/**/*.test.{ts,tsx}"],
    setupFiles: ["./test-setup.ts"],
  },
});
