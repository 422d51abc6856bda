import { describe, expect, it } from "vitest";
import { figureLine, pairedRatioLine, ratioLine } from "./ratioReporter";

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

  it.each([
    ["odd runs", [22, 21, 30], [20, 21, 20], "ratio roll: 1.10 (goal <= 1.10; median of 3 pairs: 1.10, 1.00, 1.50)"],
    ["even runs", [2, 3], [2, 2], "ratio roll: 1.50 (goal <= 1.10; median of 2 pairs: 1.00, 1.50)"],
    ["a failed run", [22, Number.NaN], [20, 20], "ratio roll: not measured (goal <= 1.10)"],
    ["no runs", [], [], "ratio roll: not measured (goal <= 1.10)"],
  ])("paired ratios over %s", (_name, ours, reference, line) => {
    expect(pairedRatioLine("roll", ours, reference, "<= 1.10")).toBe(line);
  });
});
