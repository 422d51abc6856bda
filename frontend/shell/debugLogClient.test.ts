import { describe, expect, it, vi } from "vitest";
import { createFakeHost } from "../testing/fakeHost";
import { createPlatform } from "../bridge/platform";
import { createDebugLogClient, type DebugLogClient } from "./debugLogClient";
import { PerfTimer } from "./perfTimer";

function setUp(fail = false) {
  const host = createFakeHost();
  for (const cmd of [
    "debug_log",
    "debug_log_info",
    "debug_log_error",
    "debug_log_warning",
    "debug_log_performance",
    "log_system_info",
    "clear_debug_logs_with_message",
  ]) {
    host.handle(cmd, () => {
      if (fail) throw "poisoned lock: another task failed inside";
      return null;
    });
  }
  const out = { log: vi.fn(), warn: vi.fn(), error: vi.fn() };
  return { host, out, client: createDebugLogClient(createPlatform(host.transport), out) };
}

describe("the seven wrappers", () => {
  const cases: { call: (c: DebugLogClient) => Promise<void>; cmd: string; args: object; lead: string }[] = [
    { call: (c) => c.debugLog("hello"), cmd: "debug_log", args: { message: "hello" }, lead: "Debug log failed:" },
    { call: (c) => c.debugLogError("Film", "bad"), cmd: "debug_log_error", args: { component: "Film", error: "bad" }, lead: "Debug error log failed:" },
    { call: (c) => c.debugLogWarning("careful"), cmd: "debug_log_warning", args: { warning: "careful" }, lead: "Debug warning log failed:" },
    { call: (c) => c.debugLogInfo("Film", "ok"), cmd: "debug_log_info", args: { component: "Film", info: "ok" }, lead: "Debug info log failed:" },
    { call: (c) => c.debugLogPerformance("Load", 12), cmd: "debug_log_performance", args: { operation: "Load", durationMs: 12 }, lead: "Debug performance log failed:" },
    { call: (c) => c.logSystemInfo(), cmd: "log_system_info", args: {}, lead: "System info log failed:" },
    { call: (c) => c.clearDebugLogsWithMessage("user"), cmd: "clear_debug_logs_with_message", args: { message: "user" }, lead: "Clear debug logs with message failed:" },
  ];
  it.each(cases)("$cmd sends its arguments", async ({ call, cmd, args }) => {
    const { host, client } = setUp();
    await call(client);
    expect(host.sent).toEqual([{ id: 1, kind: "invoke", cmd, args }]);
  });
  it.each(cases)("$cmd swallows a failure with its console lead", async ({ call, lead }) => {
    const { out, client } = setUp(true);
    await expect(call(client)).resolves.toBeUndefined();
    expect(out.error).toHaveBeenCalledWith(lead, "poisoned lock: another task failed inside");
  });
});

describe("console and log lines", () => {
  it("logInfo names the component in the text and as the component", async () => {
    const { host, out, client } = setUp();
    await client.logInfo("Photos", "User selected 3 photos");
    expect(out.log).toHaveBeenCalledWith("Photos: User selected 3 photos");
    expect(host.sent[0]).toMatchObject({ cmd: "debug_log_info", args: { component: "Photos", info: "Photos: User selected 3 photos" } });
  });

  it("logWarn keeps the component only in the text", async () => {
    const { host, out, client } = setUp();
    await client.logWarn("Updates", "skipped");
    expect(out.warn).toHaveBeenCalledWith("Updates: skipped");
    expect(host.sent[0]).toMatchObject({ cmd: "debug_log_warning", args: { warning: "Updates: skipped" } });
  });

  const errors: [unknown, string][] = [
    [new Error("disk full"), "Review: disk full"],
    ["plain text", "Review: plain text"],
    [42, "Review: 42"],
  ];
  it.each(errors)("logError with %o writes %s", async (error, text) => {
    const { host, out, client } = setUp();
    await client.logError("Review", error);
    expect(out.error).toHaveBeenCalledWith(text);
    expect(host.sent[0]).toMatchObject({ cmd: "debug_log_error", args: { component: "Review", error: text } });
  });
});

describe("PerfTimer", () => {
  const cases: [number, number][] = [
    [12.4, 12],
    [12.5, 13],
    [0.2, 0],
    [1999.6, 2000],
  ];
  it.each(cases)("after %d ms sends %d and returns the unrounded time", async (elapsed, sent) => {
    const performance = vi.fn().mockResolvedValue(undefined);
    let clock = 1000;
    const timer = new PerfTimer("Batch", { debugLogPerformance: performance }, () => clock);
    clock += elapsed;
    await expect(timer.end()).resolves.toBeCloseTo(elapsed, 6);
    expect(performance).toHaveBeenCalledWith("Batch", sent);
  });
});
