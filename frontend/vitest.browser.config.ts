// The browser suite: real Chromium against `grainledger-cli serve`. One Chromium is shared by
// all files (the global set-up); files run side by side, each test with its own server.
import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

const workers = Number(process.env.GL_BROWSER_WORKERS) || Math.max(2, Math.min(6, availableParallelism()));

export default defineConfig({
  test: {
    environment: "node",
    include: ["browser/**/*.browser.test.ts"],
    globalSetup: ["browser/globalSetup.ts"],
    fileParallelism: true,
    maxWorkers: workers,
    minWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A page on a busy two-core machine can take seconds to answer; a poll gives up only when
    // something is really wrong, not after the default second.
    expect: { poll: { timeout: 20_000, interval: 50 } },
  },
});
