// Splits a preset list into the sections every list shows: lenses recently used with the
// roll's camera, pinned presets, frequently used ones, and all the rest. Each preset lands in
// exactly one section.
import type { PresetKind, UsageEntry, UsageStore } from "../bridge/records";
import { PRESET_KINDS } from "./presetKinds";

export type SectionTone = "recent" | "pinned" | "frequent" | "all";

export interface PresetSection<T> {
  id: "recent-camera" | "pinned" | "frequent" | "all";
  label?: string;
  tone: SectionTone;
  items: T[];
}

export interface PresetSectionOptions {
  frequentLimit?: number;
  recentLimit?: number;
  minCount?: number;
  /** The roll camera's usage key (lens lists only). */
  cameraKey?: string;
  /** The roll camera's display name. */
  cameraName?: string;
}

export const FREQUENT_LIMIT = 5;
export const RECENT_LIMIT = 6;
export const MIN_COUNT = 2;

export const EMPTY_USAGE_STORE: UsageStore = { version: 1, pinned: {}, usage: {}, camera_lens: {} };

export function allSectionLabel(kind: PresetKind): string {
  return `All ${PRESET_KINDS[kind].section}`;
}

const collator = new Intl.Collator();

function entriesOf(map: Record<string, UsageEntry> | undefined): [string, UsageEntry][] {
  return map ? Object.entries(map) : [];
}

export function buildPresetSections<T>(
  presets: readonly T[],
  keyOf: (preset: T) => string,
  store: UsageStore,
  kind: PresetKind,
  options: PresetSectionOptions = {},
): PresetSection<T>[] {
  const frequentLimit = options.frequentLimit ?? FREQUENT_LIMIT;
  const recentLimit = options.recentLimit ?? RECENT_LIMIT;
  const minCount = options.minCount ?? MIN_COUNT;

  // Each key names the first preset that has it; later presets with that key stay in "all".
  const byKey = new Map<string, number>();
  presets.forEach((preset, index) => {
    const key = keyOf(preset);
    if (key !== "" && !byKey.has(key)) byKey.set(key, index);
  });
  const taken = new Set<string>();
  const promoted = new Set<number>();
  const take = (key: string): T | undefined => {
    if (key === "" || taken.has(key)) return undefined;
    const index = byKey.get(key);
    if (index === undefined) return undefined;
    taken.add(key);
    promoted.add(index);
    return presets[index];
  };
  const takeUpTo = (keys: Iterable<string>, limit: number): T[] => {
    const items: T[] = [];
    for (const key of keys) {
      if (items.length >= limit) break;
      const before = promoted.size;
      const preset = take(key);
      if (promoted.size > before) items.push(preset as T);
    }
    return items;
  };

  const sections: PresetSection<T>[] = [];

  const cameraKey = options.cameraKey ?? "";
  if (kind === "lens" && cameraKey !== "") {
    const recent = entriesOf(store.camera_lens?.[cameraKey])
      .sort(([, a], [, b]) => collator.compare(b.last_used, a.last_used) || b.count - a.count)
      .map(([key]) => key);
    const items = takeUpTo(recent, recentLimit);
    if (items.length > 0) {
      const name = options.cameraName?.trim() ?? "";
      sections.push({
        id: "recent-camera",
        tone: "recent",
        label: name ? `Recently used with ${name}` : "Recently used with this camera",
        items,
      });
    }
  }

  const pinned = takeUpTo(store.pinned?.[kind] ?? [], Infinity);
  if (pinned.length > 0) sections.push({ id: "pinned", label: "Pinned", tone: "pinned", items: pinned });

  const frequent = entriesOf(store.usage?.[kind])
    .filter(([, entry]) => entry.count >= minCount)
    .sort(([, a], [, b]) => b.count - a.count || collator.compare(b.last_used, a.last_used))
    .map(([key]) => key);
  const frequentItems = takeUpTo(frequent, frequentLimit);
  if (frequentItems.length > 0) {
    sections.push({ id: "frequent", label: "Frequently used", tone: "frequent", items: frequentItems });
  }

  const rest = presets.filter((_, index) => !promoted.has(index));
  if (rest.length > 0) {
    const all: PresetSection<T> = { id: "all", tone: "all", items: rest };
    if (sections.length > 0) all.label = allSectionLabel(kind);
    sections.push(all);
  }
  return sections;
}
