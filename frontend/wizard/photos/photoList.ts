// The photo step's list: the frames in roll order, the sort mode and whether the user's own
// order is in force. Every item has its own id, since the same file may be chosen twice.
import { fileNameOf } from "../../lib/paths";

export type SortMode =
  | "filename-az"
  | "filename-za"
  | "date-created-asc"
  | "date-created-desc"
  | "date-modified-asc"
  | "date-modified-desc"
  | "custom";

export const SORT_MODES: readonly { key: SortMode; label: string }[] = [
  { key: "filename-az", label: "Filename (A-Z)" },
  { key: "filename-za", label: "Filename (Z-A)" },
  { key: "date-created-asc", label: "Date Created (Oldest First)" },
  { key: "date-created-desc", label: "Date Created (Newest First)" },
  { key: "date-modified-asc", label: "Date Modified (Oldest First)" },
  { key: "date-modified-desc", label: "Date Modified (Newest First)" },
  { key: "custom", label: "Custom Order" },
];

export function sortModeLabel(mode: SortMode): string {
  return SORT_MODES.find((m) => m.key === mode)?.label ?? mode;
}

export function isDateMode(mode: SortMode): boolean {
  return mode.startsWith("date-");
}

export interface Frame {
  id: number;
  path: string;
}

export interface PhotoList {
  frames: Frame[];
  nextId: number;
  sortMode: SortMode;
  customOrder: boolean;
  /** Rises with every change of the list, so that a date sort begun on an older list is
   * dropped instead of undoing a newer selection or move. */
  version: number;
}

export const EMPTY_PHOTO_LIST: PhotoList = {
  frames: [],
  nextId: 1,
  sortMode: "filename-az",
  customOrder: false,
  version: 0,
};

export type PhotoListAction =
  /** A new selection or a taken drop. */
  | { type: "replace"; paths: readonly string[] }
  /** A sort mode chosen from the menu (date modes then await `dateSorted`). */
  | { type: "chooseMode"; mode: SortMode }
  /** The answer of a date sort begun at `version`: frame ids in their new order. */
  | { type: "dateSorted"; version: number; order: readonly number[] }
  | { type: "move"; index: number; delta: -1 | 1 }
  | { type: "remove"; index: number }
  | { type: "clear" };

const collator = new Intl.Collator(undefined, { numeric: false, sensitivity: "variant" });

export function compareFileNames(a: string, b: string): number {
  return collator.compare(fileNameOf(a), fileNameOf(b));
}

function byName(frames: readonly Frame[], descending: boolean): Frame[] {
  const sign = descending ? -1 : 1;
  // Array sort is stable: equal names keep their order.
  return [...frames].sort((x, y) => sign * compareFileNames(x.path, y.path));
}

function changed(list: PhotoList, frames: Frame[], extra: Partial<PhotoList> = {}): PhotoList {
  return { ...list, ...extra, frames, version: list.version + 1 };
}

export function photoListReducer(list: PhotoList, action: PhotoListAction): PhotoList {
  switch (action.type) {
    case "replace": {
      let frames = action.paths.map((path, i) => ({ id: list.nextId + i, path }));
      // The default order applies when the count changes, not on every new list: a drop of
      // the same size keeps its own order.
      const countChanged = frames.length > 0 && frames.length !== list.frames.length;
      if (countChanged && list.sortMode === "filename-az" && !list.customOrder) {
        frames = byName(frames, false);
      }
      return changed(list, frames, { nextId: list.nextId + frames.length });
    }
    case "chooseMode": {
      if (action.mode === "custom") return { ...list, sortMode: "custom" };
      if (list.frames.length === 0) return { ...list, sortMode: action.mode };
      const next = { ...list, sortMode: action.mode, customOrder: false };
      if (action.mode === "filename-az" || action.mode === "filename-za") {
        return changed(next, byName(list.frames, action.mode === "filename-za"));
      }
      return next;
    }
    case "dateSorted": {
      if (action.version !== list.version) return list;
      const byId = new Map(list.frames.map((f) => [f.id, f]));
      const frames = action.order.flatMap((id) => byId.get(id) ?? []);
      if (frames.length !== list.frames.length) return list;
      return changed(list, frames);
    }
    case "move": {
      const to = action.index + action.delta;
      if (action.index < 0 || to < 0 || to >= list.frames.length) return list;
      const frames = [...list.frames];
      [frames[action.index], frames[to]] = [frames[to], frames[action.index]];
      return changed(list, frames, { sortMode: "custom", customOrder: true });
    }
    case "remove": {
      if (action.index < 0 || action.index >= list.frames.length) return list;
      const frames = list.frames.filter((_, i) => i !== action.index);
      return changed(list, frames, { sortMode: "custom", customOrder: true });
    }
    case "clear":
      return changed(list, []);
    default: {
      const unknownAction: never = action;
      return unknownAction;
    }
  }
}

export interface FrameTimes {
  created: number;
  modified: number;
}

/** Frame ids ordered by a date mode's time; equal times keep their current order. */
export function orderByDate(frames: readonly Frame[], times: readonly FrameTimes[], mode: SortMode): number[] {
  const field = mode.startsWith("date-created") ? "created" : "modified";
  const sign = mode.endsWith("-desc") ? -1 : 1;
  return frames
    .map((frame, i) => ({ id: frame.id, t: times[i][field], i }))
    .sort((a, b) => sign * (a.t - b.t) || a.i - b.i)
    .map((x) => x.id);
}
