// The per-frame page's web view storage: the assignments as JSON text (so work survives a
// return to the page) and the invert switch it shares with the photo step. Storage that
// cannot be reached is treated as empty and its writes are skipped.
import type { LensAssignments } from "../../../models/records";

export const ASSIGNMENTS_KEY = "filmstrip-lens-assignments";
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

export function writeAssignments(storage: StorageAccess, assignments: LensAssignments): void {
  try {
    storage().setItem(ASSIGNMENTS_KEY, JSON.stringify(assignments));
  } catch {
    // Without storage the assignments live only on the page.
  }
}

/** The stored assignments when they differ from `current` (compared as JSON text); null when
 * the key is missing, unreadable, not a JSON object, or the same. */
export function storedAssignmentsIfChanged(storage: StorageAccess, current: LensAssignments): LensAssignments | null {
  try {
    const raw = storage().getItem(ASSIGNMENTS_KEY);
    if (raw === null) return null;
    const stored: unknown = JSON.parse(raw);
    if (!stored || typeof stored !== "object" || Array.isArray(stored)) return null;
    return JSON.stringify(stored) === JSON.stringify(current) ? null : (stored as LensAssignments);
  } catch {
    return null;
  }
}
