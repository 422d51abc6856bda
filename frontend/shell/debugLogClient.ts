// The page's writer into the back end's debug log: seven wrappers that never pass a failure
// on, and logInfo/logWarn/logError that also write the page's console.
import type { Platform } from "../bridge/platform";
import { errorText } from "../bridge/platform";

export interface ConsoleLike {
  log(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

export interface DebugLogClient {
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
}

export function createDebugLogClient(
  platform: Pick<Platform, "invoke">,
  out: ConsoleLike = console,
): DebugLogClient {
  const quietly = async (lead: string, call: () => Promise<unknown>) => {
    try {
      await call();
    } catch (error) {
      out.error(lead, errorText(error));
    }
  };
  const client: DebugLogClient = {
    debugLog: (message) =>
      quietly("Debug log failed:", () => platform.invoke("debug_log", { message })),
    debugLogError: (component, error) =>
      quietly("Debug error log failed:", () =>
        platform.invoke("debug_log_error", { component, error }),
      ),
    debugLogWarning: (warning) =>
      quietly("Debug warning log failed:", () => platform.invoke("debug_log_warning", { warning })),
    debugLogInfo: (component, info) =>
      quietly("Debug info log failed:", () => platform.invoke("debug_log_info", { component, info })),
    debugLogPerformance: (operation, durationMs) =>
      quietly("Debug performance log failed:", () =>
        platform.invoke("debug_log_performance", { operation, durationMs }),
      ),
    logSystemInfo: () =>
      quietly("System info log failed:", () => platform.invoke("log_system_info", {})),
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
  };
  return client;
}
