import { describe, expect, it } from "vitest";
import { computeJustifiedRows, GRID_LAYOUT, type FrameEntry, type ThumbnailSizes } from "./justifiedRows";

const frames = (n: number): FrameEntry[] =>
  Array.from({ length: n }, (_, index) => ({ photo: `/roll/f${index}.jpg`, index }));

const sized = (entries: [number, number][]): ThumbnailSizes =>
  Object.fromEntries(entries.map(([w, h], i) => [`/roll/f${i}.jpg`, { w, h }]));

interface Case {
  name: string;
  count: number;
  width: number;
  sizes: ThumbnailSizes;
  rows: number[][];
}

const cases: Case[] = [
  {
    name: "seven 3:2 frames in a 1248 px pane: 3, 3 and a short last row",
    count: 7,
    width: 1248,
    sizes: sized(Array(7).fill([1500, 1000])),
    rows: [[395, 395, 395], [395, 395, 395], [396]],
  },
  {
    // 660 + 8 + 532 is exactly the 1200 px available, so the second frame still joins.
    name: "a frame that fills the row exactly joins it",
    count: 3,
    width: 1248,
    sizes: sized([
      [3, 1],
      [532, 220],
      [3, 1],
    ]),
    rows: [[660, 532], [792]],
  },
  {
    name: "a panorama wider than the pane stands alone at 0.9 of its width",
    count: 3,
    width: 548,
    sizes: sized([
      [1500, 1000],
      [4000, 1000],
      [1500, 1000],
    ]),
    rows: [[396], [792], [396]],
  },
  {
    name: "a pane of at most 48 px gives one frame per row, each shrunk to 0.9",
    count: 3,
    width: 40,
    sizes: {},
    rows: [[297], [297], [297]],
  },
  {
    name: "frames without a size count as 3:2",
    count: 4,
    width: 1248,
    sizes: sized([[1000, 1000]]),
    // A square (220) and three 3:2 frames: 220 + 330 + 330 and the gaps fit, a fourth does not.
    rows: [[264, 396, 396], [396]],
  },
  {
    name: "a width of nought gives rows of single frames (the grid falls back before that)",
    count: 2,
    width: 0,
    sizes: {},
    rows: [[297], [297]],
  },
  {
    // 305 × 0.9 is 274.5: halves round up.
    name: "widths round half up",
    count: 1,
    width: 148,
    sizes: sized([[305, 220]]),
    rows: [[275]],
  },
  {
    name: "no frames, no rows",
    count: 0,
    width: 1248,
    sizes: {},
    rows: [],
  },
];

describe("computeJustifiedRows with the grid's options", () => {
  it.each(cases)("$name", ({ count, width, sizes, rows }) => {
    const input = frames(count);
    const result = computeJustifiedRows(input, width, sizes, GRID_LAYOUT);
    expect(result.map((row) => row.widths)).toEqual(rows);
    // Roll order kept, every frame in exactly one row.
    expect(result.flatMap((row) => row.items)).toEqual(input);
    expect(result.every((row) => row.items.length === row.widths.length && row.items.length > 0)).toBe(true);
  });
});

describe("computeJustifiedRows defaults", () => {
  it("lays out for the pane less 96 px with scale limits 0.85 and 1.25", () => {
    // 1296 − 96 = 1200: three 3:2 frames per row; a lone frame is widened to 1.25 at most.
    const rows = computeJustifiedRows(frames(4), 1296, {});
    expect(rows.map((row) => row.widths)).toEqual([[395, 395, 395], [413]]);
    const narrow = computeJustifiedRows(frames(1), 100, {});
    expect(narrow[0].widths).toEqual([281]);
  });
});
