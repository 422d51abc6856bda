// The per-frame lens assignments and the rules that change them: frame gestures, the two
// filters, re-linking to the roll's lenses, and what removing, editing or re-iconing a roll
// lens does to the frames that carry it. Every function returns new values.
import type { FilmstripLens, LensAssignments } from "../../../models/records";
import { plural } from "../../../lib/plural";

/** A lens's identity for re-linking and icon lookup: its preset id, else its name. */
export function lensIdentity(lens: Pick<FilmstripLens, "id" | "name">): string {
  return lens.id || lens.name;
}

function without(assignments: LensAssignments, index: number): LensAssignments {
  const next = { ...assignments };
  delete next[String(index)];
  return next;
}

/** A click: with a lens selected, a frame carrying a lens of that name loses it and any
 * other frame gets the selected lens; with none selected nothing changes. */
export function clickFrame(
  assignments: LensAssignments,
  index: number,
  selected: FilmstripLens | null,
): LensAssignments {
  if (!selected) return assignments;
  const current = assignments[String(index)];
  if (current && current.name === selected.name) return without(assignments, index);
  return { ...assignments, [String(index)]: selected };
}

/** A double-click leaves the frame without a lens, whatever its two clicks did. */
export function doubleClickFrame(assignments: LensAssignments, index: number): LensAssignments {
  return assignments[String(index)] ? without(assignments, index) : assignments;
}

export interface FrameFilters {
  showAssigned: boolean;
  showUnassigned: boolean;
}

/** Turns one filter over; turning off the last one that was on turns both on. */
export function toggleFilter(filters: FrameFilters, which: keyof FrameFilters): FrameFilters {
  const next = { ...filters, [which]: !filters[which] };
  if (!next.showAssigned && !next.showUnassigned) return { showAssigned: true, showUnassigned: true };
  return next;
}

export interface Frame {
  photo: string;
  index: number;
}

export function filterFrames(photos: readonly string[], assignments: LensAssignments, filters: FrameFilters): Frame[] {
  const frames: Frame[] = [];
  photos.forEach((photo, index) => {
    const assigned = !!assignments[String(index)];
    if (assigned ? filters.showAssigned : filters.showUnassigned) frames.push({ photo, index });
  });
  return frames;
}

/** The frames whose lens is still on the roll, each given the roll's copy of its lens. */
export function relinkAssignments(assignments: LensAssignments, lenses: readonly FilmstripLens[]): LensAssignments {
  const byIdentity = new Map<string, FilmstripLens>();
  for (const lens of lenses) if (!byIdentity.has(lensIdentity(lens))) byIdentity.set(lensIdentity(lens), lens);
  const next: LensAssignments = {};
  for (const [index, lens] of Object.entries(assignments)) {
    const rollLens = byIdentity.get(lensIdentity(lens));
    if (rollLens) next[index] = rollLens;
  }
  return next;
}

/** Every frame whose lens has `name` loses it. */
export function removeLensFromFrames(assignments: LensAssignments, name: string): LensAssignments {
  return Object.fromEntries(Object.entries(assignments).filter(([, lens]) => lens.name !== name));
}

/** Every frame whose lens has the name and focal length of `old` gets `replacement`. */
export function replaceLensOnFrames(
  assignments: LensAssignments,
  old: Pick<FilmstripLens, "name" | "focalMin">,
  replacement: (lens: FilmstripLens) => FilmstripLens,
): { assignments: LensAssignments; changed: boolean } {
  let changed = false;
  const next: LensAssignments = {};
  for (const [index, lens] of Object.entries(assignments)) {
    if (lens.name === old.name && lens.focalMin === old.focalMin) {
      next[index] = replacement(lens);
      changed = true;
    } else {
      next[index] = lens;
    }
  }
  return { assignments: changed ? next : assignments, changed };
}

export function assignedCount(assignments: LensAssignments): number {
  return Object.keys(assignments).length;
}

/** The question Clear All asks. */
export function clearAllMessage(frames: number): string {
  return `Remove lens assignments from all ${plural(frames, "frame", "frames")}?`;
}
