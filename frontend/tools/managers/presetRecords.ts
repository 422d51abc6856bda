// Rules the camera, film and lens managers share about the records they store: the repeat a
// new preset would make, the id and times a saved record carries, the texts an Edit fills in.

/** The stored preset with the same key; none for an empty key (a form not filled in enough). */
export function findRepeat<P>(stored: readonly P[], key: string, keyOf: (preset: P) => string): P | undefined {
  if (key === "") return undefined;
  return stored.find((preset) => keyOf(preset) === key);
}

/** The alert for a repeat; `noun` is "camera", "film" or "lens". */
export function repeatMessage(noun: string, preset: { name: string }): string {
  return `A preset for this ${noun} already exists ("${preset.name}"). Select it and choose Edit to change it.`;
}

export interface RecordStamps {
  id: string;
  created: string;
  modified: string;
}

/** The stored record being edited: its id, and its `created` when it has one. */
export interface EditedRecord {
  id: string;
  created?: string | null;
}

/** An edited record keeps its id and its `created` (when it has one); a new one is made now. */
export function recordStamps(editing: EditedRecord | undefined, now: Date): RecordStamps {
  const iso = now.toISOString();
  return { id: editing ? editing.id : String(now.getTime()), created: editing?.created || iso, modified: iso };
}

/** The form's texts of a stored record: each member as stored, or empty where it is missing. */
export function storedTexts<K extends string>(
  preset: Readonly<Partial<Record<K, string | null>>>,
  keys: readonly K[],
): Record<K, string> {
  return Object.fromEntries(keys.map((key) => [key, preset[key] ?? ""])) as Record<K, string>;
}
