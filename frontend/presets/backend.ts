// What the shared preset modules need of the shell: the command call, and the debug log's
// reporter where the caller has one (without it a failure reaches the console alone).
import type { Platform } from "../bridge/platform";
import { errorText } from "../bridge/platform";
import type { DebugLogClient } from "../lib/debugLogClient";

export type PresetBackend = Pick<Platform, "invoke"> & { readonly reportError?: DebugLogClient["reportError"] };

/** The platform's command call with the debug log's reporter beside it. */
export function presetBackend(
  platform: Pick<Platform, "invoke">,
  log: Pick<DebugLogClient, "reportError">,
): PresetBackend {
  return {
    invoke: (cmd, args) => platform.invoke(cmd, args),
    reportError: (component, text, error) => log.reportError(component, text, error),
  };
}

/** A failure the preset module goes on after: the console line `text` and the error's own
 * text, and the same line in the debug log under `component` when the backend carries one. */
export function reportPresetError(backend: PresetBackend, component: string, text: string, error: unknown): void {
  if (backend.reportError) backend.reportError(component, text, error);
  else console.error(text, errorText(error));
}
