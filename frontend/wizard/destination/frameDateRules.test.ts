import { describe, expect, it } from "vitest";
import {
  assignDate,
  assignLabel,
  clearDates,
  clickFrame,
  datedCount,
  effectiveDates,
  framesShowing,
  NO_SELECTION,
  rollDates,
  type ClickKeys,
  type Selection,
} from "./frameDateRules";

const photos = ["/r/1.jpg", "/r/2.jpg", "/r/3.jpg", "/r/4.jpg", "/r/5.jpg", "/r/6.jpg", "/r/7.jpg", "/r/8.jpg"];
const plain: ClickKeys = { toggle: false, shift: false };
const toggle: ClickKeys = { toggle: true, shift: false };
const shift: ClickKeys = { toggle: false, shift: true };
const shiftToggle: ClickKeys = { toggle: true, shift: true };

/** Frame numbers from 1, as people count them. */
function clicks(steps: [number, ClickKeys][]): { frames: number[]; anchor: number | null } {
  let s: Selection = NO_SELECTION;
  for (const [frame, keys] of steps) s = clickFrame(s, frame - 1, keys);
  return {
    frames: [...s.selected].map((i) => i + 1).sort((a, b) => a - b),
    anchor: s.anchor === null ? null : s.anchor + 1,
  };
}

describe("clickFrame", () => {
  it.each<[string, [number, ClickKeys][], number[], number | null]>([
    ["click selects one", [[3, plain]], [3], 3],
    [
      "click elsewhere moves the selection",
      [
        [3, plain],
        [5, plain],
      ],
      [5],
      5,
    ],
    [
      "click on the only selected frame empties",
      [
        [3, plain],
        [3, plain],
      ],
      [],
      3,
    ],
    [
      "click on one of several selects it alone",
      [
        [3, plain],
        [4, toggle],
        [3, plain],
      ],
      [3],
      3,
    ],
    [
      "toggle adds",
      [
        [3, plain],
        [5, toggle],
      ],
      [3, 5],
      5,
    ],
    [
      "toggle removes",
      [
        [3, plain],
        [5, toggle],
        [3, toggle],
      ],
      [5],
      3,
    ],
    [
      "shift range forward",
      [
        [3, plain],
        [7, shift],
      ],
      [3, 4, 5, 6, 7],
      3,
    ],
    [
      "shift range backward keeps the anchor and adds",
      [
        [3, plain],
        [7, shift],
        [1, shift],
      ],
      [1, 2, 3, 4, 5, 6, 7],
      3,
    ],
    ["shift without an anchor is a click", [[4, shift]], [4], 4],
    ["shift without an anchor with toggle is a toggle", [[4, shiftToggle]], [4], 4],
    [
      "shift after toggle starts at the toggled frame",
      [
        [2, plain],
        [6, toggle],
        [8, shift],
      ],
      [2, 6, 7, 8],
      6,
    ],
  ])("%s", (_name, steps, frames, anchor) => {
    expect(clicks(steps)).toEqual({ frames, anchor });
  });
});

describe("dates of the roll", () => {
  const five = photos.slice(0, 5);
  const dated = { "/r/2.jpg": "2025-05-01", "/r/4.jpg": "2025-05-03" };

  it("inherits from the previous dated frame, the first frames from the first date", () => {
    expect(effectiveDates(five, dated, "2025-06-01")).toEqual([
      "2025-05-01",
      "2025-05-01",
      "2025-05-01",
      "2025-05-03",
      "2025-05-03",
    ]);
    expect(datedCount(five, dated)).toBe(2);
    expect(rollDates(five, dated, "2025-06-01")).toEqual([
      { date: "2025-05-01", count: 3 },
      { date: "2025-05-03", count: 2 },
    ]);
  });

  it.each([
    ["no frame dated: every frame the fallback", {}, [{ date: "2025-06-01", count: 5 }]],
    ["empty entries do not count", { "/r/1.jpg": "" }, [{ date: "2025-06-01", count: 5 }]],
    [
      "sorted as texts",
      { "/r/1.jpg": "2025-12-01", "/r/3.jpg": "2024-01-09" },
      [
        { date: "2024-01-09", count: 3 },
        { date: "2025-12-01", count: 2 },
      ],
    ],
  ])("%s", (_name, frameDates, expected) => {
    expect(rollDates(five, frameDates, "2025-06-01")).toEqual(expected);
  });

  it("has no dates for a roll without photos", () => {
    expect(rollDates([], {}, "2025-06-01")).toEqual([]);
  });

  it("selects the frames showing a date, inherited ones included", () => {
    expect([...framesShowing(five, dated, "2025-06-01", "2025-05-01")]).toEqual([0, 1, 2]);
  });

  it.each([
    [
      "assign moves every selected frame",
      () => assignDate(photos.slice(0, 5), { "/r/2.jpg": "2025-05-01" }, new Set([0, 1, 2]), "2025-07-04"),
      { "/r/1.jpg": "2025-07-04", "/r/2.jpg": "2025-07-04", "/r/3.jpg": "2025-07-04" },
    ],
    [
      "clear removes the entries",
      () => clearDates(photos, { "/r/2.jpg": "2025-05-01", "/r/4.jpg": "2025-05-03" }, new Set([1])),
      { "/r/4.jpg": "2025-05-03" },
    ],
    [
      "clear of an undated frame changes nothing",
      () => clearDates(photos, { "/r/4.jpg": "2025-05-03" }, new Set([0])),
      { "/r/4.jpg": "2025-05-03" },
    ],
  ])("%s", (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it.each([
    [0, "Select frames to assign"],
    [1, "Assign to 1 frame"],
    [3, "Assign to 3 frames"],
  ])("assign button for %i frames: %s", (n, label) => {
    expect(assignLabel(n)).toBe(label);
  });
});
