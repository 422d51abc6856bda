// Scan dates: each photo's creation day in local time, read one photo after the other, and
// the file times a date sort orders by.
import { errorText, type Platform } from "../../bridge/platform";
import { todayYmd } from "../../shell/dateHelpers";
import { fileNameOf } from "../paths";
import type { ScanDates } from "../records";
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

/** Reads the creation day of every photo in list order. `isCurrent` is asked before each
 * photo: a pass that a newer list has overtaken stops and answers null, so its result can
 * never replace a newer one. */
export async function collectScanDates(
  invoke: Platform["invoke"],
  photos: readonly string[],
  info: Info,
  isCurrent: () => boolean = () => true,
): Promise<ScanDates | null> {
  info(`Loading scan dates for ${photos.length} photos`);
  const dates: ScanDates = {};
  for (const [index, path] of photos.entries()) {
    if (!isCurrent()) return null;
    try {
      const stats = await invoke("get_file_stats", { path });
      const day = stats.created ? localDayOf(stats.created) : null;
      if (day) {
        dates[path] = day;
        info(`[${index}] ${fileNameOf(path)}: Scan date = ${day} (from ${stats.created})`);
      }
    } catch (error) {
      info(`Failed to get scan date for ${path}: ${errorText(error)}`);
    }
  }
  if (!isCurrent()) return null;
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
        const created = Date.parse(stats.created);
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
