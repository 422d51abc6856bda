// What a backup and a restore report.
import type { BackupExportSummary, BackupImportSummary } from "../../bridge/records";
import { plural } from "../../lib/plural";
import { presetTitle } from "../../ui/importConflicts/presetText";

export function backupCreatedMessage(summary: BackupExportSummary): string {
  const config = summary.config_included ? ", and custom config" : "";
  const counts = [
    plural(summary.cameras, "camera", "cameras"),
    plural(summary.films, "film", "films"),
    plural(summary.lenses, "lens", "lenses"),
  ];
  return `Backup created with ${counts.join(", ")}${config}.`;
}

export function restoreSummary(s: BackupImportSummary): string {
  const pieces = [
    `Added: C${s.cameras_added}/F${s.films_added}/L${s.lenses_added}`,
    `Replaced: C${s.cameras_replaced}/F${s.films_replaced}/L${s.lenses_replaced}`,
    `Skipped: C${s.cameras_skipped}/F${s.films_skipped}/L${s.lenses_skipped}`,
  ];
  if (s.invalid.length > 0) pieces.push(`Invalid: ${s.invalid.length}`);
  if (s.config_restored) pieces.push("Config restored");
  return pieces.join(" • ");
}

/** The alert after a restore: a success, or a warning that names each skipped item. */
export function restoreAlert(s: BackupImportSummary): { message: string; type: "success" | "warning" } {
  const summary = restoreSummary(s);
  if (s.invalid.length === 0) return { message: `Backup restore complete. ${summary}`, type: "success" };
  const skipped = s.invalid.map((item) => `${presetTitle(item.kind, item.incoming)} (${item.reason})`);
  return { message: ["Backup restore complete.", summary, "", "Skipped:", ...skipped].join("\n"), type: "warning" };
}
