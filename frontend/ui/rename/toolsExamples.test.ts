import { describe, expect, it } from "vitest";
import { isCalendarDay, PLACEHOLDER_TEXT, toolsExampleRows, type PreviewState } from "./toolsExamples";

const pairs = ["a", "b", "c", "d"].map((n, i) => ({ old: `/roll/${n}.JPG`, new: `/roll/251017-00${i + 1}.JPG` }));
const shown = (state: PreviewState, count: number, expanded = false) => {
  const { rows, message } = toolsExampleRows(state, count, expanded);
  return { rows: rows.map((r) => [r.segments.map((s) => s.text).join("") + r.extension, r.state ?? "named"]), message };
};

describe("toolsExampleRows", () => {
  it.each<[string, PreviewState, number, boolean, ReturnType<typeof shown>]>([
    [
      "the back end's names with their own extension",
      { kind: "named", pairs },
      4,
      false,
      {
        rows: [
          ["251017-001.JPG", "named"],
          ["251017-002.JPG", "named"],
          ["251017-003.JPG", "named"],
        ],
        message: null,
      },
    ],
    [
      "every photo once expanded",
      { kind: "named", pairs },
      4,
      true,
      {
        rows: pairs.map((p) => [p.new.slice(6), "named"]),
        message: null,
      },
    ],
    [
      "one row for one photo: no name is made up",
      { kind: "named", pairs: pairs.slice(0, 1) },
      1,
      false,
      {
        rows: [["251017-001.JPG", "named"]],
        message: null,
      },
    ],
    [
      "nothing answered yet: placeholders, never a page-made name",
      { kind: "waiting", stale: null },
      2,
      false,
      {
        rows: [
          [PLACEHOLDER_TEXT, "placeholder"],
          [PLACEHOLDER_TEXT, "placeholder"],
        ],
        message: null,
      },
    ],
    [
      "after an edit: the last names, dimmed",
      { kind: "waiting", stale: pairs.slice(0, 2) },
      3,
      false,
      {
        rows: [
          ["251017-001.JPG", "stale"],
          ["251017-002.JPG", "stale"],
          [PLACEHOLDER_TEXT, "placeholder"],
        ],
        message: null,
      },
    ],
    [
      "a failed preview says why, with no names",
      { kind: "failed", error: "ExifTool not found: none on PATH" },
      3,
      false,
      {
        rows: [],
        message: "The new names cannot be shown: ExifTool not found: none on PATH",
      },
    ],
  ])("%s", (_what, state, count, expanded, expected) => {
    expect(shown(state, count, expanded)).toEqual(expected);
  });
});

describe("isCalendarDay", () => {
  it.each([
    ["2025-10-17", true],
    ["2024-02-29", true],
    ["", false],
    ["2025-02-29", false],
    ["2025-1-7", false],
    ["17.10.2025", false],
  ])("%j is %s", (text, expected) => {
    expect(isCalendarDay(text)).toBe(expected);
  });
});
