// Calendar days ("YYYY-MM-DD", local time) as the wizard carries them, and the EXIF
// date-times they become. Every screen goes through these, so that all agree on the zone.

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

function ymdOf(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Today's local calendar day. */
export function todayYmd(now: Date = new Date()): string {
  return ymdOf(now);
}

/** The first instant of a local calendar day, or null for a text that names no real day
 * ("2025-02-30", "", "2025-13-01"). Where midnight itself does not exist (a clock change at
 * midnight) the day starts at its first real instant. Never parsed as UTC. */
export function startOfLocalDay(day: string): Date | null {
  const match = /^(\d{1,4})-(\d{1,2})-(\d{1,2})$/.exec(day.trim());
  if (!match) return null;
  const [year, month, date] = match.slice(1).map(Number);
  if (year === 0 || month === 0 || date === 0) return null;
  const start = new Date(year, month - 1, date, 0, 0, 0, 0);
  // Years below 100 would be read as 19xx.
  start.setFullYear(year, month - 1, date);
  if (start.getFullYear() !== year || start.getMonth() !== month - 1 || start.getDate() !== date) {
    return null;
  }
  return start;
}

/** The day that applies to frame `index`: its own date, else the nearest dated frame before
 * it, else the first dated frame after it, else `fallback` (null when there is none). */
export function frameDateFor(
  photos: readonly string[],
  index: number,
  frameDates: Readonly<Record<string, string>> | null | undefined,
  fallback: string | null | undefined,
): string | null {
  if (frameDates) {
    for (let i = Math.min(index, photos.length - 1); i >= 0; i--) {
      const day = frameDates[photos[i]];
      if (day) return day;
    }
    for (let i = index + 1; i < photos.length; i++) {
      const day = frameDates[photos[i]];
      if (day) return day;
    }
  }
  return fallback ? fallback : null;
}

/** True when `photo` has a non-empty per-frame date. */
export function hasFrameDate(photo: string, frameDates: Readonly<Record<string, string>> | null | undefined): boolean {
  return !!frameDates?.[photo];
}

/** The EXIF date-time ("YYYY:MM:DD HH:MM:SS", local, no zone) of the day's start plus
 * `seconds` of elapsed time; null when `day` names no real day. */
export function exifDateWithOffset(day: string, seconds: number): string | null {
  const start = startOfLocalDay(day);
  if (!start) return null;
  return exifDateTime(new Date(start.getTime() + seconds * 1000));
}

/** A moment as an EXIF date-time in local time. */
export function exifDateTime(date: Date): string {
  return (
    `${pad(date.getFullYear(), 4)}:${pad(date.getMonth() + 1)}:${pad(date.getDate())} ` +
    `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`
  );
}

/** The day written for people in the user's locale ("17 Oct 2025" in British English); a
 * text that names no real day comes back unchanged. */
export function formatDateLabel(day: string, locale?: string): string {
  const start = startOfLocalDay(day);
  if (!start) return day;
  return start.toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" });
}
