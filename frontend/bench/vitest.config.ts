// The page's benchmarks: real Chromium (and the real back end where they say so). They print
// figures and assert nothing about time. Run: npm run bench:page
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["bench/**/*.browser-bench.ts"],
    fileParallelism: false,
    testTimeout: 600_000,
    hookTimeout: 120_000,
  },
});
