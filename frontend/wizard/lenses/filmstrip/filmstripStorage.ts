// The per-frame page's web view storage: the assignments as JSON text (so work survives a
// return to the page), beside them the roll they were given on, and the invert switch it
// shares with the photo step. Storage that cannot be reached is treated as empty and its
// writes are skipped.
import type { LensAssignments } from "../../../models/records";

export const ASSIGNMENTS_KEY = "filmstrip-lens-assignments";
/** The photos' paths, in order, whose frame numbers the stored assignments count. */
export const ASSIGNMENTS_ROLL_KEY = "filmstrip-lens-assignments-roll";
export const INVERT_KEY = "filmstrip-invert-previews";

export type StorageAccess = () => Pick<Storage, "getItem" | "setItem" | "removeItem">;

export const webStorage: StorageAccess = () => window.localStorage;

export function readInvert(storage: StorageAccess): boolean {
  try {
    return storage().getItem(INVERT_KEY) === "true";
  } catch {
    return false;
  }
}

export function writeInvert(storage: StorageAccess, on: boolean): void {
  try {
    storage().setItem(INVERT_KEY, on ? "true" : "false");
  } catch {
    // Without storage the switch still works for this visit.
  }
}

export function writeAssignments(storage: StorageAccess, assignments: LensAssignments, roll: readonly string[]): void {
  try {
    const store = storage();
    store.setItem(ASSIGNMENTS_ROLL_KEY, JSON.stringify(roll));
    store.setItem(ASSIGNMENTS_KEY, JSON.stringify(assignments));
  } catch {
    // Without storage the assignments live only on the page.
  }
}

function storedRoll(storage: StorageAccess): unknown {
  const raw = storage().getItem(ASSIGNMENTS_ROLL_KEY);
  return raw === null ? null : JSON.parse(raw);
}

const sameRoll = (stored: unknown, roll: readonly string[]) =>
  Array.isArray(stored) && stored.length === roll.length && stored.every((path, i) => path === roll[i]);

/** The stored assignments when they were given on `roll` and differ from `current` (compared
 * as JSON text); null when the key is missing, unreadable, not a JSON object, the same, or
 * kept for another roll or for none that is named. */
export function storedAssignmentsIfChanged(
  storage: StorageAccess,
  current: LensAssignments,
  roll: readonly string[],
): LensAssignments | null {
  try {
    const raw = storage().getItem(ASSIGNMENTS_KEY);
    if (raw === null) return null;
    const stored: unknown = JSON.parse(raw);
    if (!stored || typeof stored !== "object" || Array.isArray(stored)) return null;
    if (!sameRoll(storedRoll(storage), roll)) return null;
    return JSON.stringify(stored) === JSON.stringify(current) ? null : (stored as LensAssignments);
  } catch {
    return null;
  }
}
