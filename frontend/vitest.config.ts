import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["{bridge,shell,wizard,presets,filmstrip,tools,settings}/**/*.test.{ts,tsx}"],
    setupFiles: ["./test-setup.ts"],
  },
});
