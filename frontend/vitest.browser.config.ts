// The browser suite: real Chromium against `grainledger-cli serve`. One Chromium is shared by
// all files (the global set-up); files run side by side, each test with its own server.
import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// Four files at once at most: every page draws through the one Chromium's GPU process, which
// is busy at four already; more only makes each test slower, not the run shorter.
const workers = Number(process.env.GL_BROWSER_WORKERS) || Math.max(2, Math.min(4, availableParallelism()));

export default defineConfig({
  test: {
    environment: "node",
    include: ["browser/**/*.browser.test.ts"],
    globalSetup: ["browser/globalSetup.ts"],
    fileParallelism: true,
    maxWorkers: workers,
    minWorkers: 1,
    // A limit for a test that hangs: a long road through a loaded two-core machine takes up to a
    // minute, so two are allowed.
    testTimeout: 120_000,
    hookTimeout: 60_000,
    // On CI a failed test runs once more: a page, a server and a shared Chromium on a loaded
    // two-core machine can miss a limit once. scripts/test.sh names every test that needed it.
    retry: process.env.CI ? 1 : 0,
    // A page on a busy two-core machine can take seconds to answer; a poll gives up only when
    // something is really wrong, not after the default second.
    expect: { poll: { timeout: 40_000, interval: 50 } },
  },
});
