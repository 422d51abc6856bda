// The photo each lens assignment belongs to. Assignments are kept by frame number, together
// with the roll those numbers count (its photos' paths, in order), so that a roll chosen again
// with photos added, left out or in another order gives each photo its own lens back by its
// path. Where the record cannot tell which photo a number meant, nothing is carried over.
import type { LensAssignments, LensData } from "../../../models/records";

/** How kept assignments met a roll: made for it as it is, carried over by path, or dropped
 * because the photo that a frame number meant cannot be told. */
export type RollMatch = "same" | "carried" | "untold";

export interface MatchedAssignments {
  assignments: LensAssignments;
  match: RollMatch;
}

/** The entries whose key is a frame number (a whole decimal from 0) and that carry a lens. */
function frameEntries(assignments: LensAssignments | null | undefined): [number, LensAssignments[string]][] {
  return Object.entries(assignments ?? {})
    .filter(([key, lens]) => /^(0|[1-9]\d*)$/.test(key) && !!lens)
    .map(([key, lens]) => [Number(key), lens]);
}

/** The assignments of the frames of a roll of `count` photos; a key that is no frame of it
 * is left out. */
export function assignmentsWithin(assignments: LensAssignments | null | undefined, count: number): LensAssignments {
  const within: LensAssignments = {};
  for (const [frame, lens] of frameEntries(assignments)) if (frame < count) within[String(frame)] = lens;
  return within;
}

/** The number of frames of a roll of `count` photos that have a lens. */
export function assignedFrames(assignments: LensAssignments | null | undefined, count: number): number {
  return Object.keys(assignmentsWithin(assignments, count)).length;
}

function isRoll(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((path) => typeof path === "string");
}

const sameRoll = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((path, i) => path === b[i]);

function occurrences(paths: readonly string[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const path of paths) counts.set(path, (counts.get(path) ?? 0) + 1);
  return counts;
}

/** `assignments`, numbered on the roll `madeFor`, as frame numbers of `roll`: each photo of
 * `roll` gets the lens its path had in `madeFor`, a photo new to it none. Without a roll to
 * go by, with a number past its end, or with an assigned photo's path there twice (or twice
 * in `roll`), which photo had which lens cannot be told and no assignment is kept. */
export function matchAssignmentsToRoll(
  assignments: LensAssignments | null | undefined,
  madeFor: unknown,
  roll: readonly string[],
): MatchedAssignments {
  const entries = frameEntries(assignments);
  if (entries.length === 0) return { assignments: {}, match: "same" };
  const untold: MatchedAssignments = { assignments: {}, match: "untold" };
  if (!isRoll(madeFor) || entries.some(([frame]) => frame >= madeFor.length)) return untold;
  if (sameRoll(madeFor, roll)) return { assignments: assignmentsWithin(assignments, roll.length), match: "same" };
  const before = occurrences(madeFor);
  const now = occurrences(roll);
  const lensOf = new Map<string, LensAssignments[string]>();
  for (const [frame, lens] of entries) {
    const path = madeFor[frame];
    if ((before.get(path) ?? 0) > 1 || (now.get(path) ?? 0) > 1) return untold;
    lensOf.set(path, lens);
  }
  const carried: LensAssignments = {};
  roll.forEach((path, frame) => {
    const lens = lensOf.get(path);
    if (lens) carried[String(frame)] = lens;
  });
  return { assignments: carried, match: "carried" };
}

/** `lensData` with its assignments as frame numbers of `photos`, the roll as it is now, and
 * naming that roll; a record of another mode as it is. A record that names no roll is taken as
 * numbered on `photos`, frames past its end left out. */
export function lensDataForRoll(lensData: LensData | null, photos: readonly string[]): LensData | null {
  if (!lensData || lensData.mode !== "multiple") return lensData;
  const assignments =
    lensData.assignmentsRoll === undefined
      ? assignmentsWithin(lensData.lensAssignments, photos.length)
      : matchAssignmentsToRoll(lensData.lensAssignments, lensData.assignmentsRoll, photos).assignments;
  return { ...lensData, lensAssignments: assignments, assignmentsRoll: [...photos] };
}
