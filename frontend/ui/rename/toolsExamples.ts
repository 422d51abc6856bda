// The tools view's example rows: only the names the back end gave, which are the names Apply
// Rename gives. While they are being asked for, the last names for the same photos stay (dimmed)
// or a quiet placeholder stands in; a failed ask says why.
import type { RenamePreview } from "../../bridge/records";
import { startOfLocalDay } from "../../lib/dateHelpers";
import { extensionOf, fileNameOf, stemOf } from "../../lib/paths";
import type { ExampleRow } from "./ExamplesBox";

export type PreviewState =
  | { kind: "waiting"; stale: readonly RenamePreview[] | null }
  | { kind: "named"; pairs: readonly RenamePreview[] }
  | { kind: "failed"; error: string };

/** Shown in a row whose name is still being asked for. */
export const PLACEHOLDER_TEXT = "…";
export const NO_CUSTOM_DAY_TEXT = "Choose a day for Custom Date to see the new names.";
export const previewFailedText = (error: string) => `The new names cannot be shown: ${error}`;

/** True for a real calendar day written "YYYY-MM-DD", the only custom date the names take. */
export function isCalendarDay(text: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(text) && startOfLocalDay(text) !== null;
}

function namedRow(pair: RenamePreview, state?: ExampleRow["state"]): ExampleRow {
  const name = fileNameOf(pair.new);
  return { segments: [{ text: stemOf(name), title: "", isSpace: false }], extension: extensionOf(name), state };
}

const placeholderRow: ExampleRow = {
  segments: [{ text: PLACEHOLDER_TEXT, title: "", isSpace: false }],
  extension: "",
  state: "placeholder",
};

/** The rows for `photoCount` photos (the first three unless expanded) and the message that
 * stands in the box instead of rows, if any. */
export function toolsExampleRows(
  preview: PreviewState,
  photoCount: number,
  expanded: boolean,
): { rows: ExampleRow[]; message: string | null } {
  const count = expanded ? photoCount : Math.min(3, photoCount);
  switch (preview.kind) {
    case "failed":
      return { rows: [], message: previewFailedText(preview.error) };
    case "named":
      return { rows: preview.pairs.slice(0, count).map((pair) => namedRow(pair)), message: null };
    case "waiting": {
      const rows = Array.from({ length: count }, (_, i) => {
        const pair = preview.stale?.[i];
        return pair ? namedRow(pair, "stale") : placeholderRow;
      });
      return { rows, message: null };
    }
  }
}
