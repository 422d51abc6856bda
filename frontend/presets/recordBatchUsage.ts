// Tells the back end which camera, film and lenses a finished batch used. Never fails: a
// failure only reaches the console, and the user is not told.
import { errorText } from "../bridge/platform";
import type { UsageRecord } from "../bridge/records";
import type { PresetBackend } from "./backend";
import { cameraUsageKey, filmUsageKey, lensUsageKey } from "./usageKeys";

/** The wizard's lens record as far as usage needs it. */
export interface LensDataLike {
  mode?: string;
  singleLens?: object | null;
  /** Frame index → lens; a Map or a plain object. */
  lensAssignments?: Map<unknown, object | null | undefined> | Record<string, object | null | undefined> | null;
}

export type BatchLenses = readonly (object & { photos?: readonly unknown[] })[] | LensDataLike | null | undefined;

function lensesOf(lenses: BatchLenses): (object | null | undefined)[] {
  if (!lenses) return [];
  if (Array.isArray(lenses)) {
    return lenses.filter((lens) => !(Array.isArray(lens?.photos) && lens.photos.length === 0));
  }
  const data = lenses as LensDataLike;
  if (data.mode === "single") return [data.singleLens];
  if (data.mode === "multiple" && data.lensAssignments) {
    const assignments = data.lensAssignments;
    return assignments instanceof Map ? [...assignments.values()] : Object.values(assignments);
  }
  return [];
}

/** The record `record_preset_usage` gets for a batch, or null when there is nothing to count. */
export function batchUsageRecord(
  camera: object | null | undefined,
  film: object | null | undefined,
  lenses: BatchLenses,
): UsageRecord | null {
  const lensKeys: string[] = [];
  for (const lens of lensesOf(lenses)) {
    const key = lensUsageKey(lens);
    if (key !== "" && !lensKeys.includes(key)) lensKeys.push(key);
  }
  const cameraKey = cameraUsageKey(camera);
  const filmKey = filmUsageKey(film);
  if (cameraKey === "" && filmKey === "" && lensKeys.length === 0) return null;
  return { camera_key: cameraKey || null, film_key: filmKey || null, lens_keys: lensKeys };
}

export async function recordBatchUsage(
  backend: PresetBackend,
  camera: object | null | undefined,
  film: object | null | undefined,
  lenses: BatchLenses,
): Promise<void> {
  const record = batchUsageRecord(camera, film, lenses);
  if (!record) return;
  try {
    await backend.invoke("record_preset_usage", { record });
  } catch (error) {
    console.warn("Failed to record preset usage:", errorText(error));
  }
}
