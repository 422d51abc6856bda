// Which stored preset a name saved on Continue would overwrite, for every preset kind.

/** The preset named `name` (ignoring case); else the one whose usage key is `key`; else none.
 * An empty key matches nothing, so a form without its key fields never overwrites a preset. */
export function findSameNamedOrKeyed<P extends { name: string }>(
  presets: readonly P[],
  name: string,
  key: string,
  usageKey: (preset: P) => string,
): P | null {
  const lower = name.toLowerCase();
  const byName = presets.find((p) => p.name.toLowerCase() === lower);
  if (byName) return byName;
  if (key === "") return null;
  return presets.find((p) => usageKey(p) === key) ?? null;
}

/** A kind's finder of the preset that a form saved on Continue under `name` would overwrite. */
export type MatchingPresetFinder<P, F> = (
  presets: readonly P[],
  name: string,
  form: F,
  usageKey: (record: object) => string,
) => P | null;

/** The stored preset Continue would overwrite: same name ignoring case, else the form's usage
 * key (one key reads a form and a stored preset alike). */
export function findMatchingPreset<P extends { name: string }>(
  presets: readonly P[],
  name: string,
  form: object,
  usageKey: (record: object) => string,
): P | null {
  return findSameNamedOrKeyed(presets, name, usageKey(form), usageKey);
}
