import { describe, expect, it } from "vitest";
import { figureLine, ratioLine } from "./ratioReporter";

describe("benchmark lines", () => {
  it.each([
    ["as measured", 2100, 54, "ratio scan dates/batch: 38.89 (goal report)"],
    ["no reference", 2100, 0, "ratio scan dates/batch: not measured (goal report)"],
    ["a failed measure", Number.NaN, 54, "ratio scan dates/batch: not measured (goal report)"],
  ])("a ratio %s", (_name, ours, reference, line) => {
    expect(ratioLine("scan dates/batch", ours, reference, "report")).toBe(line);
  });

  it.each([
    [1.834, "figure strip: 1.83 ms (goal < 2)"],
    [612.4, "figure strip: 612 ms (goal < 2)"],
    [Number.NaN, "figure strip: not measured (goal < 2)"],
  ])("a figure of %d", (value, line) => {
    expect(figureLine("strip", value, "ms", "< 2")).toBe(line);
  });
});
