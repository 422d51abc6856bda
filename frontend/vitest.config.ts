import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { buildStampDefines } from "./buildInfo";

export default defineConfig({
  plugins: [react()],
  define: buildStampDefines(fileURLToPath(new URL(".", import.meta.url))),
  test: {
    environment: "jsdom",
    // Every unit test in the page's folders, so a new folder's tests cannot be left out; the
    // browser suite and the wire checks have configs of their own.
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**", "browser/**", "wire/**"],
    setupFiles: ["./test-setup.ts"],
    // Screens render in jsdom; on a loaded two-core machine one test may take seconds.
    testTimeout: 20_000,
    // On CI a failed test runs once more; scripts/test.sh names every test that needed it.
    retry: process.env.CI ? 1 : 0,
  },
});
