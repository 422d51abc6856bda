// What a drag in the Name Builder means: where a dragged chip would land, and the pattern
// after a drop. Drags only add or reorder; they never remove an item.
import { appendItem, insertItem, makeTagItem, moveItem, type EditableItem, type IdSource } from "./patternItems";

/** The drop target id of the Name Builder zone. */
export const PATTERN_ZONE_ID = "pattern-builder";
/** Where the chips' drags come from. */
export const CHIP_SOURCE = "available-tags";

export const chipDragId = (tag: string) => `src-${tag}`;

export interface ChipDragData {
  from: typeof CHIP_SOURCE;
  tag: string;
}

export function isChipDrag(data: unknown): data is ChipDragData {
  return (
    typeof data === "object" &&
    data !== null &&
    (data as { from?: unknown }).from === CHIP_SOURCE &&
    typeof (data as { tag?: unknown }).tag === "string"
  );
}

/** The insertion point for a drag over `overId`: null over nothing, the end over the zone,
 * before the item over an item (and the end over anything else). */
export function insertionIndex(pattern: readonly EditableItem[], overId: string | null): number | null {
  if (overId === null) return null;
  const at = pattern.findIndex((item) => item.id === overId);
  return at >= 0 ? at : pattern.length;
}

export interface Drop {
  activeId: string;
  /** The drag's data: a chip's, or none for a pattern item. */
  data?: unknown;
  overId: string | null;
}

export function applyDrop(pattern: readonly EditableItem[], drop: Drop, ids: IdSource = {}): EditableItem[] {
  if (drop.overId === null) return [...pattern];
  if (isChipDrag(drop.data)) {
    const item = makeTagItem(drop.data.tag, ids);
    const at = pattern.findIndex((p) => p.id === drop.overId);
    return at >= 0 ? insertItem(pattern, at, item) : appendItem(pattern, item);
  }
  const from = pattern.findIndex((p) => p.id === drop.activeId);
  const to = pattern.findIndex((p) => p.id === drop.overId);
  if (from < 0 || to < 0 || from === to) return [...pattern];
  return moveItem(pattern, from, to);
}
