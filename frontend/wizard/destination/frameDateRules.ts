// The frame dates editor's rules: which frames a click selects, the dates an assignment or a
// clearing leaves, and the roll's dates counted per day.
import { frameDateFor } from "../../lib/dateHelpers";
import { plural } from "../../lib/plural";
import type { FrameDates } from "../../models/records";

export interface Selection {
  selected: ReadonlySet<number>;
  anchor: number | null;
}

export interface ClickKeys {
  /** Cmd on macOS, Ctrl elsewhere. */
  toggle: boolean;
  shift: boolean;
}

export const NO_SELECTION: Selection = { selected: new Set(), anchor: null };

export function clickFrame(current: Selection, index: number, keys: ClickKeys): Selection {
  if (keys.shift && current.anchor !== null) {
    const selected = new Set(current.selected);
    const [from, to] = current.anchor <= index ? [current.anchor, index] : [index, current.anchor];
    for (let i = from; i <= to; i++) selected.add(i);
    return { selected, anchor: current.anchor };
  }
  if (keys.toggle) {
    const selected = new Set(current.selected);
    if (selected.has(index)) selected.delete(index);
    else selected.add(index);
    return { selected, anchor: index };
  }
  const alone = current.selected.size === 1 && current.selected.has(index);
  return { selected: alone ? new Set() : new Set([index]), anchor: index };
}

export function assignDate(
  photos: readonly string[],
  frameDates: FrameDates,
  selected: ReadonlySet<number>,
  day: string,
): FrameDates {
  const next = { ...frameDates };
  for (const index of selected) if (photos[index] !== undefined) next[photos[index]] = day;
  return next;
}

export function clearDates(
  photos: readonly string[],
  frameDates: FrameDates,
  selected: ReadonlySet<number>,
): FrameDates {
  const next = { ...frameDates };
  for (const index of selected) delete next[photos[index]];
  return next;
}

/** Every frame's effective date, in roll order. */
export function effectiveDates(photos: readonly string[], frameDates: FrameDates, fallback: string): (string | null)[] {
  return photos.map((_, index) => frameDateFor(photos, index, frameDates, fallback));
}

export function datedCount(photos: readonly string[], frameDates: FrameDates): number {
  return photos.filter((photo) => !!frameDates[photo]).length;
}

/** The roll's dates ascending, each with the number of frames showing it. */
export function rollDates(
  photos: readonly string[],
  frameDates: FrameDates,
  fallback: string,
): { date: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const day of effectiveDates(photos, frameDates, fallback)) {
    if (day) counts.set(day, (counts.get(day) ?? 0) + 1);
  }
  return [...counts.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([date, count]) => ({ date, count }));
}

/** The frames whose effective date is `day`. */
export function framesShowing(
  photos: readonly string[],
  frameDates: FrameDates,
  fallback: string,
  day: string,
): Set<number> {
  const out = new Set<number>();
  effectiveDates(photos, frameDates, fallback).forEach((d, index) => {
    if (d === day) out.add(index);
  });
  return out;
}

export const assignLabel = (n: number) =>
  n === 0 ? "Select frames to assign" : `Assign to ${plural(n, "frame", "frames")}`;
