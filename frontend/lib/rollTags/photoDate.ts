// The capture date written into photo i: the date mode's day (or now) plus i seconds, so that
// the frames of one day sort in frame order. Each step is told to the debug log.
import { exifDateTime, exifDateWithOffset, frameDateFor, startOfLocalDay, todayYmd } from "../dateHelpers";
import { fileNameOf } from "../paths";
import type { Roll } from "./roll";

export interface LogLine {
  level: "info" | "error";
  text: string;
}

export interface PhotoDate {
  /** "YYYY:MM:DD HH:MM:SS" local time, or null when it could not be computed. */
  date: string | null;
  lines: LogLine[];
}

const plus = (moment: Date, seconds: number) => new Date(moment.getTime() + seconds * 1000);

/** `exifDateForPhoto` of photo i; `now` is the moment of photo i's turn. In the multiple-lens
 * mode the log lines have their own wording. */
export function exifDateForPhoto(roll: Roll, i: number, now: Date): PhotoDate {
  const multiple = roll.lensData?.mode === "multiple";
  const lead = multiple ? `[${i}]` : `BATCH [${i}]`;
  const lines: LogLine[] = [];
  const info = (text: string) => lines.push({ level: "info", text });
  const failed = (error: string): PhotoDate => {
    lines.push({
      level: "error",
      text: multiple ? `[${i}] Date calculation failed: ${error}` : `BATCH [${i}] Date error: ${error}`,
    });
    return { date: null, lines };
  };
  const fallback = (): PhotoDate => {
    const date = exifDateTime(plus(now, i));
    if (multiple) {
      info(`[${i}] Using TODAY fallback`);
      info(`[${i}] Fallback EXIF: ${date}`);
    } else {
      info(`BATCH [${i}] Fallback to TODAY`);
      info(`BATCH [${i}] Fallback → ${date}`);
    }
    return { date, lines };
  };
  const settings = roll.destinationSettings;
  const photo = roll.photos[i];

  switch (settings.dateValue) {
    case "per_frame": {
      const day = frameDateFor(roll.photos, i, settings.frameDates, settings.customDateValue || todayYmd(now));
      const date = day === null ? null : exifDateWithOffset(day, i);
      if (date === null) return failed(`Invalid frame date: ${day ?? ""}`);
      info(`${lead} Per-frame date ${day} + ${i}s → EXIF: ${date}`);
      return { date, lines };
    }
    case "today": {
      if (!multiple) {
        const date = exifDateTime(plus(now, i));
        info(`BATCH [${i}] TODAY + ${i}s → ${date}`);
        return { date, lines };
      }
      info(`[${i}] Using TODAY: ${now.toISOString()}`);
      return fallback();
    }
    case "custom_date": {
      const value = settings.customDateValue;
      if (!value) return fallback();
      info(`${lead} CUSTOM DATE MODE - customDateValue: ${value}`);
      const parts = /^(\d+)-(\d+)-(\d+)$/.exec(value.trim());
      if (parts)
        info(`${lead} Parsed date: year=${Number(parts[1])}, month=${Number(parts[2])}, day=${Number(parts[3])}`);
      const start = startOfLocalDay(value);
      if (!start) return failed(`Invalid custom date: ${value}`);
      info(`${lead} Base date: ${start.toISOString()}`);
      const date = exifDateTime(plus(start, i));
      if (multiple) {
        info(`[${i}] Custom date + ${i}s → EXIF: ${date}`);
      } else {
        info(`BATCH [${i}] Date with offset (+${i}s): ${plus(start, i).toISOString()}`);
        info(`BATCH [${i}] Final EXIF date string: ${date}`);
      }
      return { date, lines };
    }
    case "file_creation": {
      const scan = (photo && roll.scanDates[photo]) || "";
      const name = fileNameOf(photo ?? "");
      info(
        multiple
          ? `[${i}] Scan date lookup for ${name}: ${scan || "NOT FOUND"}`
          : `BATCH [${i}] Scan date for ${name}: ${scan || "NOT FOUND"}`,
      );
      if (!scan) return fallback();
      const date = exifDateWithOffset(scan, i);
      if (date === null) return failed(`Invalid scan date: ${scan}`);
      info(
        multiple
          ? `[${i}] Scan date ${scan} + ${i}s → EXIF: ${date}`
          : `BATCH [${i}] Scan ${scan} + ${i}s → EXIF: ${date}`,
      );
      return { date, lines };
    }
    default:
      return fallback();
  }
}
