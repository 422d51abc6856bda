// The window benchmark: the program's own window under Xvfb. Figures only; nothing asserts a
// time. Run: npm run bench:window
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["bench/**/*.window-bench.ts"],
    fileParallelism: false,
    testTimeout: 1_800_000,
    hookTimeout: 300_000,
  },
});
