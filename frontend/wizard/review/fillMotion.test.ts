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
    // 10% to 50% of a 750 px track: every step moves it by pixels, the last at 0.3 s.
    { from: 10, to: 50, width: 750, steps: 6, drawn: 6 },
    // One photo of 36 on a 750 px track, 12.5 px: the ease's tail, under a pixel from the end,
    // is not drawn; the end comes in its place.
    { from: 10, to: 10 + 60 / 36, width: 750, steps: 4, drawn: 4 },
    // Backwards.
    { from: 50, to: 49, width: 750, steps: 4, drawn: 4 },
    // A pixel and a half: a first step too small to draw, then the end.
    { from: 1, to: 1.2, width: 750, steps: 2, drawn: 1 },
    // A track not laid out: straight to the end.
    { from: 10, to: 50, width: 0, steps: 1, drawn: 1 },
  ])(
    "from $from% to $to% over $width px: $steps steps, $drawn drawn, the last exactly there",
    ({ from, to, width, steps, drawn }) => {
      const positions = fillSteps(from, to, width);
      expect(positions).toHaveLength(steps);
      expect(positions.at(-1)).toBe(to);
      const shown = positions.filter((step): step is number => step !== null);
      expect(shown).toHaveLength(drawn);
      const direction = Math.sign(to - from);
      shown.slice(1).forEach((at, k) => expect(Math.sign(at - shown[k])).toBe(direction));
    },
  );

  it("slides a track-wide fill left by what is left", () => {
    expect([fillTransform(0), fillTransform(37.5), fillTransform(100)]).toEqual([
      "translateX(-100%)",
      "translateX(-62.5%)",
      "translateX(0%)",
    ]);
  });
});
