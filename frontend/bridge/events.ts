// The event map: every event the back end sends, with its payload.
import type {
  DownloadProgress,
  MenuActionEvent,
  PreviewReadyEvent,
  SyncAppliedEvent,
} from "./records";

export interface EventMap {
  "menu-action": MenuActionEvent;
  "preview-ready": PreviewReadyEvent;
  "update-download-progress": DownloadProgress;
  "sync-applied": SyncAppliedEvent;
}

export type EventName = keyof EventMap;

export const EVENT_NAMES: readonly EventName[] = [
  "menu-action",
  "preview-ready",
  "update-download-progress",
  "sync-applied",
];
