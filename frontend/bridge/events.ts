// The event map: every event the back end sends, with its payload. The program's own event
// table (`grainledger-cli commands --events`) is checked against EVENT_KEYS and FILE_DROP_KEYS.
import type { DownloadProgress, MenuActionEvent, PreviewReadyEvent, SyncAppliedEvent } from "./records";
import type { DropKind } from "./protocol";

export interface EventMap {
  "menu-action": MenuActionEvent;
  "preview-ready": PreviewReadyEvent;
  "update-download-progress": DownloadProgress;
  "sync-applied": SyncAppliedEvent;
}

export type EventName = keyof EventMap;

/** Each event's payload keys in the program's order; none where the payload is not a record. */
export const EVENT_KEYS = {
  "menu-action": [],
  "preview-ready": ["session", "path", "preview_path", "error", "done", "total"],
  "update-download-progress": ["received", "total", "percent", "filename"],
  "sync-applied": ["conflicts", "deleted", "pulled"],
} as const satisfies { [K in EventName]: readonly (keyof Exclude<EventMap[K], string>)[] };

export const EVENT_NAMES: readonly EventName[] = Object.keys(EVENT_KEYS) as EventName[];

/** Files dragged onto the window: the stage of the drag and the paths it carries. */
export interface FileDrop {
  kind: DropKind;
  paths: string[];
}

/** The event of files dragged onto the window; the platform hands it to its drop listeners. */
export const FILE_DROP_EVENT = "file-drop";
export const FILE_DROP_KEYS: readonly (keyof FileDrop)[] = ["kind", "paths"];
