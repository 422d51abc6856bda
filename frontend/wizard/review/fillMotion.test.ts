import { describe, expect, it } from "vitest";
import { ease, fillSteps, fillTransform } from "./fillMotion";

describe("CSS's ease", () => {
  it.each([
    [0, 0],
    [0.25, 0.4085],
    [0.5, 0.8024],
    [0.75, 0.9604],
    [1, 1],
  ])("at %f is %f", (t, value) => {
    expect(ease(t)).toBeCloseTo(value, 3);
  });
});

describe("the fill's steps", () => {
  it.each([
    // 10% to 50% of a 750 px track: every step moves it by pixels.
    { from: 10, to: 50, width: 750, drawn: 6 },
    // One photo of 36 on a 750 px track: the last steps of the ease move it by less than a
    // pixel and are left out, all but the last.
    { from: 10, to: 10 + 60 / 36, width: 750, drawn: 5 },
    // A track not laid out: straight to the end.
    { from: 10, to: 50, width: 0, drawn: 1 },
  ])("from $from% to $to% over $width px: $drawn drawn, the last exactly there", ({ from, to, width, drawn }) => {
    const steps = fillSteps(from, to, width);
    expect(steps).toHaveLength(6);
    expect(steps.at(-1)).toBe(to);
    const shown = steps.filter((step): step is number => step !== null);
    expect(shown).toHaveLength(drawn);
    expect([...shown].sort((a, b) => a - b)).toEqual(shown);
  });

  it("slides a track-wide fill left by what is left", () => {
    expect([fillTransform(0), fillTransform(37.5), fillTransform(100)]).toEqual([
      "translateX(-100%)",
      "translateX(-62.5%)",
      "translateX(0%)",
    ]);
  });
});
