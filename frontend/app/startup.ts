// The page's start-up, run once when App is first shown: the update check, the
// initialization chain and the debug state, three strands that nothing waits for.
import type { Platform } from "../bridge/platform";
import { errorText } from "../bridge/platform";
import type { UpdateCheckResult } from "../bridge/records";
import { noDebugLogYet, type ConsoleLike, type DebugLogClient } from "../lib/debugLogClient";
import type * as ExifToolModule from "./exiftool";
import { PerfTimer } from "./perfTimer";

export const SIGNED_OUT_NOTICE = "You were signed out. Please sign in again.";

export interface StartupTarget {
  setUpdateResult(result: UpdateCheckResult): void;
  setNotice(notice: string): void;
  setDebugEnabled(enabled: boolean): void;
  setDebugLogText(text: string): void;
  /** False once App has been taken down; late update answers are then dropped. */
  isMounted(): boolean;
}

export interface StartupDeps {
  platform: Pick<Platform, "invoke">;
  log: DebugLogClient;
  loadExifTool: () => Promise<typeof ExifToolModule>;
  console?: ConsoleLike;
  now?: () => number;
}

export interface StartupStrands {
  updates: Promise<void>;
  init: Promise<void>;
  debug: Promise<void>;
}

export function runStartup(deps: StartupDeps, target: StartupTarget): StartupStrands {
  const out = deps.console ?? console;
  return {
    updates: checkUpdates(deps, target),
    init: initialize(deps, target),
    debug: readDebugState(deps, target, out),
  };
}

async function checkUpdates({ platform, log }: StartupDeps, target: StartupTarget) {
  try {
    const result = await platform.invoke("check_for_updates", { force: false });
    if (!target.isMounted()) return;
    target.setUpdateResult(result);
    if (result.update_available && result.latest) {
      await log.logInfo("Updates", `Version ${result.latest.version} is available (current ${result.current_version})`);
    } else if (result.error) {
      await log.logWarn("Updates", `Update check skipped: ${result.error}`);
    }
  } catch (error) {
    if (!target.isMounted()) return;
    await log.logWarn("Updates", `Update check failed: ${errorText(error)}`);
  }
}

async function initialize(deps: StartupDeps, target: StartupTarget) {
  const { platform, log } = deps;
  const timer = new PerfTimer("App initialization", log, deps.now);
  try {
    await log.logSystemInfo();
    await log.logInfo("App", "GrainLedger application starting up");
    await checkSession(platform, target);
    await checkExifTool(deps);
    await log.logInfo("App", "Application initialization completed successfully");
  } catch (error) {
    await log.logError("App", `Initialization failed: ${errorText(error)}`);
  } finally {
    await timer.end();
  }
}

async function checkSession(platform: StartupDeps["platform"], target: StartupTarget) {
  let status;
  try {
    status = await platform.invoke("account_session_check", {});
  } catch {
    return;
  }
  if (status.signed_out_reason) target.setNotice(status.message || SIGNED_OUT_NOTICE);
  // A sync in the background: one that fails leaves the last sync time as it was, which the
  // account card shows, and "Sync now" there reports the failure.
  if (status.signed_in) platform.invoke("sync_now", {}).catch(() => {});
}

async function checkExifTool({ platform, log, loadExifTool, now }: StartupDeps) {
  const timer = new PerfTimer("ExifTool check", log, now);
  try {
    await log.logInfo("ExifTool", "Checking ExifTool availability...");
    const exiftool = await loadExifTool();
    const status = await exiftool.getExifToolStatus(platform);
    await log.logInfo("ExifTool", `Status: ${JSON.stringify(status)}`);
    if (status.available) {
      const kind = status.bundled ? "bundled" : status.auto_installed ? "auto-installed" : "system";
      await log.logInfo("ExifTool", `Available: ${status.version} (${kind})`);
    } else {
      await log.logWarn("ExifTool", "Not available - will auto-install when needed");
    }
  } catch (error) {
    await log.logError("ExifTool", `Check failed: ${errorText(error)}`);
  } finally {
    await timer.end();
  }
}

async function readDebugState({ platform }: StartupDeps, target: StartupTarget, out: ConsoleLike) {
  // Both calls leave together, so the back end sees is_debug_enabled, then get_debug_logs.
  const enabled = platform.invoke("is_debug_enabled", {}).then(
    (on) => target.setDebugEnabled(on === true),
    (error: unknown) => out.error("Failed to load debug status:", errorText(error)),
  );
  const logs = platform.invoke("get_debug_logs", {}).then(
    (text) => target.setDebugLogText(typeof text === "string" ? text : ""),
    (error: unknown) => {
      if (noDebugLogYet(error)) target.setDebugLogText("");
      else out.error("Failed to load debug logs:", errorText(error));
    },
  );
  await Promise.all([enabled, logs]);
}
