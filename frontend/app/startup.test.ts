import { describe, expect, it, vi } from "vitest";
import { createFakeHost, type FakeHost } from "../testing/fakeHost";
import { createPlatform } from "../bridge/platform";
import type { UpdateCheckResult } from "../bridge/records";
import { createDebugLogClient } from "../lib/debugLogClient";
import * as exiftool from "./exiftool";
import { runStartup, SIGNED_OUT_NOTICE, type StartupTarget } from "./startup";

const quiet = { log: () => {}, warn: () => {}, error: () => {} };

function update(changes: Partial<UpdateCheckResult> = {}): UpdateCheckResult {
  return {
    success: true,
    update_available: false,
    current_version: "0.1.0",
    channel: "stable",
    skipped: false,
    checked_at: "2026-01-01T00:00:00Z",
    downloads_url: "https://example.invalid/download",
    ...changes,
  };
}

interface Setup {
  host: FakeHost;
  target: StartupTarget & { notice?: string; result?: UpdateCheckResult; enabled?: boolean; text?: string };
  lines: string[];
}

/** A host whose debug-log commands record their lines as the back end would write them. */
function setUp(configure: (host: FakeHost) => void = () => {}): Setup {
  const host = createFakeHost();
  const lines: string[] = [];
  host.handle("debug_log_info", (a) => void lines.push(`INFO [${a.component}] ${a.info}`));
  host.handle("debug_log_warning", (a) => void lines.push(`WARN ${a.warning}`));
  host.handle("debug_log_error", (a) => void lines.push(`ERROR [${a.component}] ${a.error}`));
  host.handle("debug_log_performance", (a) => void lines.push(`PERF ${a.operation} took ${a.durationMs}ms`));
  host.handle("log_system_info", () => void lines.push("SYSTEM"));
  host.handle("check_for_updates", () => update());
  host.handle("account_session_check", () => ({ signed_in: false }));
  host.handle("ensure_exiftool", () => "/usr/bin/exiftool");
  host.handle("get_exiftool_version", () => "12.57");
  host.handle("is_debug_enabled", () => true);
  host.handle("get_debug_logs", () => "old lines");
  configure(host);
  const target: Setup["target"] = {
    setUpdateResult(r) {
      target.result = r;
    },
    setNotice(n) {
      target.notice = n;
    },
    setDebugEnabled(on) {
      target.enabled = on;
    },
    setDebugLogText(t) {
      target.text = t;
    },
    isMounted: () => true,
  };
  return { host, target, lines };
}

async function start({ host, target }: Setup, loadExifTool = async () => exiftool) {
  const platform = createPlatform(host.transport);
  const strands = runStartup(
    { platform, log: createDebugLogClient(platform, quiet), loadExifTool, console: quiet, now: () => 0 },
    target,
  );
  await Promise.all([strands.updates, strands.init, strands.debug]);
}

describe("start-up order", () => {
  it("issues the three strands' first commands in order, then the chain", async () => {
    const setup = setUp();
    await start(setup);
    expect(setup.host.calls().slice(0, 4)).toEqual([
      "check_for_updates",
      "log_system_info",
      "is_debug_enabled",
      "get_debug_logs",
    ]);
    expect(setup.lines).toEqual([
      "SYSTEM",
      "INFO [App] App: GrainLedger application starting up",
      "INFO [ExifTool] ExifTool: Checking ExifTool availability...",
      `INFO [ExifTool] ExifTool: Status: {"available":true,"path":"/usr/bin/exiftool","version":"12.57","bundled":false,"system":true,"auto_installed":false}`,
      "INFO [ExifTool] ExifTool: Available: 12.57 (system)",
      "PERF ExifTool check took 0ms",
      "INFO [App] App: Application initialization completed successfully",
      "PERF App initialization took 0ms",
    ]);
    expect(setup.target).toMatchObject({ enabled: true, text: "old lines" });
  });
});

describe("ExifTool check", () => {
  const cases: { name: string; path?: string; version?: string | null; line: string }[] = [
    { name: "a system copy", path: "/opt/tools/exiftool", version: "12.57", line: "Available: 12.57 (system)" },
    {
      name: "an installed copy",
      path: "/home/u/AppData/exiftool",
      version: "13.01",
      line: "Available: 13.01 (auto-installed)",
    },
    {
      name: "the system's own in /usr/bin",
      path: "/usr/bin/exiftool",
      version: "12.57",
      line: "Available: 12.57 (system)",
    },
    {
      name: "the copy the program installed",
      path: "/home/u/.local/share/com.grainledger.desktop/bin/exiftool",
      version: "13.01",
      line: "Available: 13.01 (auto-installed)",
    },
    {
      name: "the packaged copy",
      path: "/usr/lib/grainledger/resources/bin/exiftool-macos",
      version: "13.01",
      line: "Available: 13.01 (bundled)",
    },
    { name: "a failing version check", path: "/opt/exiftool", version: null, line: "Available: Unknown (system)" },
  ];
  it.each(cases)("names $name", async ({ path, version, line }) => {
    const setup = setUp((host) => {
      host.handle("ensure_exiftool", () => path);
      host.handle("get_exiftool_version", () => {
        if (version === null) throw "ExifTool version check failed";
        return version;
      });
    });
    await start(setup);
    expect(setup.lines).toContain(`INFO [ExifTool] ExifTool: ${line}`);
  });

  it("warns when ExifTool is not available", async () => {
    const setup = setUp((host) =>
      host.handle("ensure_exiftool", () => {
        throw "no download_url";
      }),
    );
    await start(setup);
    expect(setup.lines).toContain(
      `INFO [ExifTool] ExifTool: Status: {"available":false,"bundled":false,"system":false,"auto_installed":false}`,
    );
    expect(setup.lines).toContain("WARN ExifTool: Not available - will auto-install when needed");
    expect(setup.lines).toContain("INFO [App] App: Application initialization completed successfully");
  });

  it("logs a failed module load and still ends both timers", async () => {
    const setup = setUp();
    await start(setup, () => Promise.reject(new Error("chunk missing")));
    expect(setup.lines).toContain("ERROR [ExifTool] ExifTool: Check failed: chunk missing");
    expect(setup.lines.filter((l) => l.startsWith("PERF"))).toEqual([
      "PERF ExifTool check took 0ms",
      "PERF App initialization took 0ms",
    ]);
  });
});

describe("session check", () => {
  const cases: { name: string; answer: object | null; notice?: string; syncs: boolean }[] = [
    { name: "signed in", answer: { signed_in: true, offline: false }, syncs: true },
    {
      name: "signed out with a message",
      answer: { signed_in: false, signed_out_reason: "TOKEN_REVOKED", message: "This device was signed out." },
      notice: "This device was signed out.",
      syncs: false,
    },
    {
      name: "signed out without a message",
      answer: { signed_in: false, signed_out_reason: "INVALID_TOKEN" },
      notice: SIGNED_OUT_NOTICE,
      syncs: false,
    },
    {
      name: "signed out without a reason",
      answer: { signed_in: false, message: "Your session has expired." },
      syncs: false,
    },
    { name: "a failing check", answer: null, syncs: false },
  ];
  it.each(cases)("$name", async ({ answer, notice, syncs }) => {
    const setup = setUp((host) => {
      host.handle("account_session_check", () => {
        if (answer === null) throw "Network error: refused";
        return answer;
      });
      host.handle("sync_now", () => {
        throw "Network error: refused";
      });
    });
    await start(setup);
    expect(setup.target.notice).toBe(notice);
    expect(setup.host.calls().includes("sync_now")).toBe(syncs);
    expect(setup.lines).toContain("INFO [App] App: Application initialization completed successfully");
  });
});

describe("update check", () => {
  const latest = { version: "0.2.0", download_url: "https://example.invalid/x.dmg" };
  const cases: { name: string; answer: UpdateCheckResult | string; line?: string }[] = [
    {
      name: "an update",
      answer: update({ update_available: true, latest }),
      line: "INFO [Updates] Updates: Version 0.2.0 is available (current 0.1.0)",
    },
    { name: "no update", answer: update() },
    {
      name: "an answer with an error",
      answer: update({ success: false, error: "Network error: timed out" }),
      line: "WARN Updates: Update check skipped: Network error: timed out",
    },
    {
      name: "a failing call",
      answer: "Command check_for_updates not found",
      line: "WARN Updates: Update check failed: Command check_for_updates not found",
    },
  ];
  it.each(cases)("$name", async ({ answer, line }) => {
    const setup = setUp((host) =>
      host.handle("check_for_updates", () => {
        if (typeof answer === "string") throw answer;
        return answer;
      }),
    );
    await start(setup);
    const updateLines = setup.lines.filter((l) => l.includes("Updates:"));
    expect(updateLines).toEqual(line ? [line] : []);
    if (typeof answer !== "string") expect(setup.target.result).toEqual(answer);
  });

  it("drops an answer that arrives after App is gone", async () => {
    const setup = setUp();
    setup.target.isMounted = () => false;
    await start(setup);
    expect(setup.target.result).toBeUndefined();
  });
});

describe("debug state", () => {
  // Runs the start-up to the end of its debug strand; the console's error lines are kept.
  async function startDebugStrand({ host, target }: Setup) {
    const error = vi.fn();
    const platform = createPlatform(host.transport);
    const strands = runStartup(
      {
        platform,
        log: createDebugLogClient(platform, quiet),
        loadExifTool: async () => exiftool,
        console: { ...quiet, error },
      },
      target,
    );
    await strands.debug;
    return error;
  }

  it("keeps the defaults and writes console lines when both reads fail", async () => {
    const setup = setUp((host) => {
      host.handle("is_debug_enabled", () => {
        throw "poisoned lock: another task failed inside";
      });
      host.handle("get_debug_logs", () => {
        throw "Failed to read the debug log: permission denied (os error 13)";
      });
    });
    const error = await startDebugStrand(setup);
    expect(setup.target.enabled).toBeUndefined();
    expect(setup.target.text).toBeUndefined();
    expect(error.mock.calls).toEqual([
      ["Failed to load debug status:", "poisoned lock: another task failed inside"],
      ["Failed to load debug logs:", "Failed to read the debug log: permission denied (os error 13)"],
    ]);
  });

  it("takes a log not written yet for an empty one, without an error", async () => {
    const setup = setUp((host) =>
      host.handle("get_debug_logs", () => {
        throw "No such file or directory (os error 2)";
      }),
    );
    const error = await startDebugStrand(setup);
    expect(setup.target.text).toBe("");
    expect(error).not.toHaveBeenCalled();
  });
});
