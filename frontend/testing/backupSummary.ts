import type { BackupImportSummary } from "../bridge/records";

/** An import summary of nothing added, replaced or skipped, with the counts a test names. */
export const importSummary = (over: Partial<BackupImportSummary> = {}): BackupImportSummary => ({
  cameras_added: 0,
  cameras_replaced: 0,
  cameras_skipped: 0,
  films_added: 0,
  films_replaced: 0,
  films_skipped: 0,
  lenses_added: 0,
  lenses_replaced: 0,
  lenses_skipped: 0,
  config_restored: false,
  invalid: [],
  ...over,
});
