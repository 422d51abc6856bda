// Editing a rename pattern: making items with their ids, keeping the one COUNTER item, and
// the list operations of clicks, drops and removal. Every operation gives a new list.
import type { PatternItem } from "../../models/records";
import { COUNTER_TAG } from "./tags";

/** A pattern item as the builder keeps it: always with an id. */
export type EditableItem = PatternItem & { id: string };

export interface IdSource {
  now?: () => number;
  random?: () => number;
}

const randomHex = (random: () => number) =>
  Math.floor(random() * 0xffffffff)
    .toString(16)
    .padStart(8, "0");

export function makeCounterItem({ now = Date.now }: IdSource = {}): EditableItem {
  return { id: `counter-${now()}`, type: "tag", value: COUNTER_TAG };
}

export function makeTagItem(tag: string, { now = Date.now, random = Math.random }: IdSource = {}): EditableItem {
  return { id: `${tag}-${now()}-${randomHex(random)}`, type: "tag", value: tag };
}

/** A text item of the trimmed text, or null for a blank one. */
export function makeTextItem(text: string, { now = Date.now }: IdSource = {}): EditableItem | null {
  const value = text.trim();
  return value ? { id: `text-${now()}`, type: "text", value } : null;
}

export const isCounter = (item: PatternItem) => item.type === "tag" && item.value === COUNTER_TAG;

/** The pattern the builder starts from: every item with an id unique in the list (ids kept
 * where they are), and a COUNTER item appended when there is none. */
export function startingPattern(pattern: readonly PatternItem[], ids: IdSource = {}): EditableItem[] {
  const seen = new Set<string>();
  const out = pattern.map((item, index) => {
    let id = item.id;
    if (!id || seen.has(id)) id = `${item.type}-${index}-${randomHex(ids.random ?? Math.random)}`;
    seen.add(id);
    return { ...item, id };
  });
  if (!out.some(isCounter)) {
    const counter = makeCounterItem(ids);
    if (seen.has(counter.id)) counter.id += `-${out.length}`;
    out.push(counter);
  }
  return out;
}

export function appendItem<T extends PatternItem>(pattern: readonly T[], item: T): T[] {
  return [...pattern, item];
}

/** `item` placed before the item at `index` (at the end when `index` is past it). */
export function insertItem<T extends PatternItem>(pattern: readonly T[], index: number, item: T): T[] {
  const at = Math.max(0, Math.min(index, pattern.length));
  return [...pattern.slice(0, at), item, ...pattern.slice(at)];
}

/** The pattern without the item `id`; the COUNTER item is never removed. */
export function removeItem<T extends PatternItem>(pattern: readonly T[], id: string): T[] {
  const item = pattern.find((p) => p.id === id);
  if (!item || isCounter(item)) return [...pattern];
  return pattern.filter((p) => p.id !== id);
}

/** The item at `from` taken out and put down at `to`; the others shift. */
export function moveItem<T>(pattern: readonly T[], from: number, to: number): T[] {
  const out = [...pattern];
  if (from < 0 || from >= out.length || to < 0 || to >= out.length) return out;
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

export function addCustomText(pattern: readonly EditableItem[], text: string, ids: IdSource = {}): EditableItem[] {
  const item = makeTextItem(text, ids);
  return item ? appendItem(pattern, item) : [...pattern];
}
