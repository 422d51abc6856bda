import { describe, expect, it, vi } from "vitest";
import { createFakeHost } from "../testing/fakeHost";
import { createPlatform } from "../bridge/platform";
import { createDebugLogClient, type DebugLogClient } from "./debugLogClient";
import { PerfTimer } from "../app/perfTimer";

// The commands of the five line wrappers, which are sent without waiting for their answers.
const LINE_COMMANDS = ["debug_log", "debug_log_info", "debug_log_error", "debug_log_warning", "debug_log_performance"];

function setUp(fail = false) {
  const host = createFakeHost();
  for (const cmd of [...LINE_COMMANDS, "log_system_info", "clear_debug_logs_with_message"]) {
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
    {
      call: (c) => c.debugLogError("Film", "bad"),
      cmd: "debug_log_error",
      args: { component: "Film", error: "bad" },
      lead: "Debug error log failed:",
    },
    {
      call: (c) => c.debugLogWarning("careful"),
      cmd: "debug_log_warning",
      args: { warning: "careful" },
      lead: "Debug warning log failed:",
    },
    {
      call: (c) => c.debugLogInfo("Film", "ok"),
      cmd: "debug_log_info",
      args: { component: "Film", info: "ok" },
      lead: "Debug info log failed:",
    },
    {
      call: (c) => c.debugLogPerformance("Load", 12),
      cmd: "debug_log_performance",
      args: { operation: "Load", durationMs: 12 },
      lead: "Debug performance log failed:",
    },
    { call: (c) => c.logSystemInfo(), cmd: "log_system_info", args: {}, lead: "System info log failed:" },
    {
      call: (c) => c.clearDebugLogsWithMessage("user"),
      cmd: "clear_debug_logs_with_message",
      args: { message: "user" },
      lead: "Clear debug logs with message failed:",
    },
  ];
  it.each(cases)("$cmd sends its arguments", async ({ call, cmd, args }) => {
    const { host, client } = setUp();
    await call(client);
    expect(host.sent).toEqual([{ id: 1, kind: "invoke", cmd, args }]);
  });
  it.each(cases)("$cmd swallows a failure with its console lead", async ({ call, lead }) => {
    const { out, client } = setUp(true);
    await expect(call(client)).resolves.toBeUndefined();
    // A line's answer comes after the caller went on; its failure still reaches the console.
    await vi.waitFor(() => expect(out.error).toHaveBeenCalledWith(lead, "poisoned lock: another task failed inside"));
  });
});

describe("debug lines are not waited for", () => {
  it("sends the lines in order before the command that follows, without their answers", async () => {
    const host = createFakeHost();
    const never = () => new Promise(() => {});
    for (const cmd of LINE_COMMANDS) host.handle(cmd, never);
    host.handle("write_metadata", () => 1);
    const platform = createPlatform(host.transport);
    const client = createDebugLogClient(platform, { log: vi.fn(), warn: vi.fn(), error: vi.fn() });
    await client.logInfo("ReviewStep", "BATCH: Processing photo [0]");
    await client.debugLogPerformance("Photo 1", 3);
    await client.logError("ReviewStep", "BATCH [0] Date error: x");
    void client.logWarn("ReviewStep", "careful");
    void client.debugLog("plain");
    await expect(platform.invoke("write_metadata", { photoPaths: ["/r/a.jpg"], metadata: {} as never })).resolves.toBe(
      1,
    );
    expect(host.calls()).toEqual([
      "debug_log_info",
      "debug_log_performance",
      "debug_log_error",
      "debug_log_warning",
      "debug_log",
      "write_metadata",
    ]);
  });

  it("waits for the answer of the two that are not lines", async () => {
    const host = createFakeHost();
    let answer: () => void = () => {};
    host.handle("clear_debug_logs_with_message", () => new Promise<null>((r) => (answer = () => r(null))));
    const client = createDebugLogClient(createPlatform(host.transport), {
      log: vi.fn(),
      warn: vi.fn(),
      error: vi.fn(),
    });
    let cleared = false;
    const clearing = client.clearDebugLogsWithMessage("user").then(() => (cleared = true));
    await new Promise((r) => setTimeout(r, 0));
    expect(cleared).toBe(false);
    answer();
    await clearing;
    expect(cleared).toBe(true);
  });
});

describe("console and log lines", () => {
  it("logInfo names the component in the text and as the component", async () => {
    const { host, out, client } = setUp();
    await client.logInfo("Photos", "User selected 3 photos");
    expect(out.log).toHaveBeenCalledWith("Photos: User selected 3 photos");
    expect(host.sent[0]).toMatchObject({
      cmd: "debug_log_info",
      args: { component: "Photos", info: "Photos: User selected 3 photos" },
    });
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

describe("reportError", () => {
  const reports: { name: string; error?: unknown; console: unknown[]; line: string }[] = [
    { name: "a text alone", console: ["Failed to load presets"], line: "Failed to load presets" },
    {
      name: "a text and an Error",
      error: new Error("disk full"),
      console: ["Failed to save:", "disk full"],
      line: "Failed to save: disk full",
    },
    {
      name: "a text and a host's plain answer",
      error: "no such preset",
      console: ["Failed to save:", "no such preset"],
      line: "Failed to save: no such preset",
    },
  ];
  it.each(reports)("writes the console line and the debug line for $name", async ({ error, console: args, line }) => {
    const { host, out, client } = setUp();
    client.reportError("FilmStep", args[0] as string, error);
    expect(out.error).toHaveBeenCalledWith(...args);
    await vi.waitFor(() =>
      expect(host.sent[0]).toMatchObject({ cmd: "debug_log_error", args: { component: "FilmStep", error: line } }),
    );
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
