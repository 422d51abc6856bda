// The page's writer into the back end's debug log: seven wrappers that never pass a failure
// on, and logInfo/logWarn/logError that also write the page's console.
//
// A debug line is handed to the host and not waited for: the host runs the calls of the page
// in the order they were sent, so a line is written before the command that follows it, and a
// batch of photos does not wait a round trip per line. A line that fails still reaches the
// console with its lead, whenever its answer comes.
import type { Platform } from "../bridge/platform";
import { errorText } from "../bridge/platform";

export interface ConsoleLike {
  log(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

export interface DebugLogClient {
  /** The five line wrappers resolve once the line is on its way; the other two once the
   * host has answered. */
  debugLog(message: string): Promise<void>;
  debugLogError(component: string, error: string): Promise<void>;
  debugLogWarning(warning: string): Promise<void>;
  debugLogInfo(component: string, info: string): Promise<void>;
  debugLogPerformance(operation: string, durationMs: number): Promise<void>;
  logSystemInfo(): Promise<void>;
  clearDebugLogsWithMessage(message: string): Promise<void>;
  logInfo(component: string, message: string): Promise<void>;
  logWarn(component: string, message: string): Promise<void>;
  logError(component: string, error: unknown): Promise<void>;
  /** A failure the page goes on after: the console line as written (`text`, then the error's
   * own text when there is one) and the same line in the debug log under `component`. */
  reportError(component: string, text: string, error?: unknown): void;
}

export function createDebugLogClient(platform: Pick<Platform, "invoke">, out: ConsoleLike = console): DebugLogClient {
  const quietly = async (lead: string, call: () => Promise<unknown>) => {
    try {
      await call();
    } catch (error) {
      out.error(lead, errorText(error));
    }
  };
  // Sent now, answered whenever: the caller goes on at once.
  const line = (lead: string, call: () => Promise<unknown>): Promise<void> => {
    void quietly(lead, call);
    return Promise.resolve();
  };
  const client: DebugLogClient = {
    debugLog: (message) => line("Debug log failed:", () => platform.invoke("debug_log", { message })),
    debugLogError: (component, error) =>
      line("Debug error log failed:", () => platform.invoke("debug_log_error", { component, error })),
    debugLogWarning: (warning) =>
      line("Debug warning log failed:", () => platform.invoke("debug_log_warning", { warning })),
    debugLogInfo: (component, info) =>
      line("Debug info log failed:", () => platform.invoke("debug_log_info", { component, info })),
    debugLogPerformance: (operation, durationMs) =>
      line("Debug performance log failed:", () => platform.invoke("debug_log_performance", { operation, durationMs })),
    logSystemInfo: () => quietly("System info log failed:", () => platform.invoke("log_system_info", {})),
    clearDebugLogsWithMessage: (message) =>
      quietly("Clear debug logs with message failed:", () =>
        platform.invoke("clear_debug_logs_with_message", { message }),
      ),
    logInfo: (component, message) => {
      const text = `${component}: ${message}`;
      out.log(text);
      return client.debugLogInfo(component, text);
    },
    logWarn: (component, message) => {
      const text = `${component}: ${message}`;
      out.warn(text);
      return client.debugLogWarning(text);
    },
    logError: (component, error) => {
      const text = `${component}: ${error instanceof Error ? error.message : String(error)}`;
      out.error(text);
      return client.debugLogError(component, text);
    },
    reportError: (component, text, error) => {
      if (error === undefined) {
        out.error(text);
        void client.debugLogError(component, text);
        return;
      }
      const cause = errorText(error);
      out.error(text, cause);
      void client.debugLogError(component, `${text} ${cause}`);
    },
  };
  return client;
}

/** True when reading the debug log failed only because no log has been written yet: a fresh
 * start, which is no fault and shows as an empty log. */
export function noDebugLogYet(error: unknown): boolean {
  return /No such file or directory|os error 2\b/.test(errorText(error));
}
