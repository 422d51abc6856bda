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
