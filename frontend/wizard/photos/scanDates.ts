// Scan dates: each photo's creation day in local time, read one photo after the other, and
// the file times a date sort orders by.
import { errorText, type Platform } from "../../bridge/platform";
import { todayYmd } from "../../lib/dateHelpers";
import { fileNameOf } from "../../lib/paths";
import type { ScanDates } from "../../models/records";
import type { FrameTimes } from "./photoList";

/** The local calendar day of an RFC 3339 time, or null for a text that is no time. */
export function localDayOf(rfc3339: string): string | null {
  // A full time with its offset names one instant; only a bare "YYYY-MM-DD" would be read as
  // UTC, and the back end never sends one.
  if (!/^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/.test(rfc3339)) return null;
  const instant = new Date(rfc3339);
  return Number.isNaN(instant.getTime()) ? null : todayYmd(instant);
}

type Info = (info: string) => void;

/** One text for the set of chosen files, whatever their order: passes restart only when it
 * changes, since a move or a sort reads the same files again. */
export function pathSetKey(photos: readonly string[]): string {
  return JSON.stringify([...new Set(photos)].sort());
}

/** The dates of `known` for the photos still chosen. */
export function datesFor(photos: readonly string[], known: Readonly<ScanDates>): ScanDates {
  const dates: ScanDates = {};
  for (const path of photos) if (Object.hasOwn(known, path)) dates[path] = known[path];
  return dates;
}

/** Reads the creation day of every photo in list order. `isCurrent` is asked before each
 * photo: a pass that a newer list has overtaken stops and answers null, so its result can
 * never replace a newer one. `known` holds the days read before, by any pass: a photo found
 * there is not read again, and every day this pass reads is added to it, so a pass that is
 * overtaken still leaves what it read for the next. */
export async function collectScanDates(
  invoke: Platform["invoke"],
  photos: readonly string[],
  info: Info,
  isCurrent: () => boolean = () => true,
  known: ScanDates = {},
): Promise<ScanDates | null> {
  info(`Loading scan dates for ${photos.length} photos`);
  const readBefore = new Set(Object.keys(known));
  for (const [index, path] of photos.entries()) {
    if (readBefore.has(path)) continue;
    if (!isCurrent()) return null;
    try {
      const stats = await invoke("get_file_stats", { path });
      const day = stats.created ? localDayOf(stats.created) : null;
      // An answer that comes after a newer pass began never overwrites what that pass read.
      if (day && (isCurrent() || !Object.hasOwn(known, path))) {
        known[path] = day;
        info(`[${index}] ${fileNameOf(path)}: Scan date = ${day} (from ${stats.created})`);
      }
    } catch (error) {
      info(`Failed to get scan date for ${path}: ${errorText(error)}`);
    }
  }
  if (!isCurrent()) return null;
  const dates = datesFor(photos, known);
  info(`Collected scan dates for ${Object.keys(dates).length} photos`);
  return dates;
}

/** Created and modified times of every photo, asked all at once; a photo whose call fails
 * counts as now. */
export async function fileTimes(
  invoke: Platform["invoke"],
  photos: readonly string[],
  now: () => number = Date.now,
): Promise<FrameTimes[]> {
  return Promise.all(
    photos.map(async (path) => {
      try {
        const stats = await invoke("get_file_stats", { path });
        const created = Date.parse(stats.created ?? "");
        const modified = Date.parse(stats.modified);
        return {
          created: Number.isNaN(created) ? now() : created,
          modified: Number.isNaN(modified) ? now() : modified,
        };
      } catch {
        const t = now();
        return { created: t, modified: t };
      }
    }),
  );
}
