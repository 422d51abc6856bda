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
    // Screens render in jsdom; on a loaded two-core machine one test may take seconds.
    testTimeout: 20_000,
  },
});
