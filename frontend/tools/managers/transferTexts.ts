// What a preset manager says about its backup archives: the dialogs' texts, the export
// count and the import summary, for one kind of preset.
import type { DialogFilter } from "../../bridge/platform";
import { pluralWord } from "../../lib/plural";
import type {
  BackupExportOptions,
  BackupImportSummary,
  BackupInvalid,
  BackupPreview,
  PresetKind,
} from "../../bridge/records";
import { CAMERA_KIND, FILM_KIND, LENS_KIND } from "../../presets/presetKinds";
import type { AlertType } from "../../ui/dialogs/alerts";
import { PRESET_FILE_EXTENSIONS } from "../../ui/toolIcons";

export type TransferSection = keyof typeof PRESET_FILE_EXTENSIONS;

export interface TransferKind {
  kind: PresetKind;
  section: TransferSection;
  /** "Camera", as in "Export Camera Presets" and "Camera import complete." */
  title: string;
  /** One incoming preset that is skipped for missing data, as the import alert lists it. */
  invalidLine: (item: BackupInvalid) => string;
}

const capital = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

const present = (value: unknown): string | undefined =>
  typeof value === "string" && value.trim() !== "" ? value : undefined;

export const CAMERA_TRANSFER: TransferKind = {
  kind: CAMERA_KIND.kind,
  section: CAMERA_KIND.section,
  title: CAMERA_KIND.singular,
  invalidLine: ({ incoming, reason }) =>
    `${`${present(incoming.manufacturer) ?? "Unknown"} ${present(incoming.model) ?? "Unknown"}`.trim()} (${reason})`,
};

export const FILM_TRANSFER: TransferKind = {
  kind: FILM_KIND.kind,
  section: FILM_KIND.section,
  title: FILM_KIND.singular,
  invalidLine: ({ incoming, reason }) =>
    `${present(incoming.manufacturer) ?? "Unknown"} ${present(incoming.film_name) ?? present(incoming.name) ?? "Unknown"} (${reason})`,
};

export const LENS_TRANSFER: TransferKind = {
  kind: LENS_KIND.kind,
  section: LENS_KIND.section,
  title: LENS_KIND.singular,
  invalidLine: ({ incoming, reason }) =>
    `${present(incoming.lens_name) ?? present(incoming.name) ?? "Unknown lens"} (${reason})`,
};

export function fileFilters(kind: TransferKind): DialogFilter[] {
  return [{ name: `GrainLedger ${kind.title} Presets`, extensions: [PRESET_FILE_EXTENSIONS[kind.section]] }];
}

export function exportDialog(kind: TransferKind) {
  return {
    title: `Export ${kind.title} Presets`,
    defaultPath: `GrainLedger-${capital(kind.section)}.${PRESET_FILE_EXTENSIONS[kind.section]}`,
    filters: fileFilters(kind),
  };
}

export function exportOptions(kind: TransferKind): BackupExportOptions {
  return {
    kind: kind.section,
    include_cameras: kind.section === "cameras",
    include_films: kind.section === "films",
    include_lenses: kind.section === "lenses",
    include_config: false,
  };
}

export function exportedMessage(kind: TransferKind, count: number): string {
  return `Exported ${count} ${kind.kind} ${pluralWord(count, "preset", "presets")}.`;
}

/** The open dialog's answer: one path, the first of a list, or none. */
export function chosenPath(answer: string | string[] | null): string | null {
  if (Array.isArray(answer)) return answer[0] ?? null;
  return answer || null;
}

/** The preview with only the conflicts and invalid items of the manager's own kind. */
export function previewOfKind(preview: BackupPreview, kind: PresetKind): BackupPreview {
  return {
    ...preview,
    conflicts: preview.conflicts.filter((c) => c.kind === kind),
    invalid: preview.invalid.filter((i) => i.kind === kind),
  };
}

export function importAlert(kind: TransferKind, summary: BackupImportSummary): { message: string; type: AlertType } {
  const count = (what: "added" | "replaced" | "skipped") =>
    summary[`${kind.section}_${what}` as keyof BackupImportSummary] as number;
  const invalid = summary.invalid.filter((item) => item.kind === kind.kind);
  const parts = [`Added: ${count("added")}`, `Replaced: ${count("replaced")}`, `Skipped: ${count("skipped")}`];
  if (invalid.length > 0) parts.push(`Invalid: ${invalid.length}`);
  const line = parts.join(" • ");
  if (invalid.length === 0) return { message: `${kind.title} import complete. ${line}`, type: "success" };
  return {
    message: [`${kind.title} import complete.`, line, "", "Skipped:", ...invalid.map(kind.invalidLine)].join("\n"),
    type: "warning",
  };
}
