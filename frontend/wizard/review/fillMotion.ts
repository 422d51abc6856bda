// How the progress fill moves to a new position: eased as CSS's "ease" over 0.3 s, in six steps
// 60 ms apart (the first at once, with the new percentage) rather than once a display frame. Where the web view draws without a GPU, every
// frame in which the fill moves costs the window a rendering pass and a copy to the screen at
// much the same price however little moved, and the fill moves a few pixels a photo: six steps
// keep the curve and its time at a third of the frames.

export const FILL_MOTION_MS = 300;
export const FILL_STEPS = 6;

/** CSS's "ease", cubic-bezier(0.25, 0.1, 0.25, 1), at `t` from 0 to 1. */
export function ease(t: number): number {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const [x1, y1, x2, y2] = [0.25, 0.1, 0.25, 1];
  const curve = (a: number, b: number, s: number) => 3 * a * s * (1 - s) ** 2 + 3 * b * s * s * (1 - s) + s ** 3;
  // The curve's x grows with s: the s that gives x = t, by halving.
  let low = 0;
  let high = 1;
  for (let k = 0; k < 40; k++) {
    const mid = (low + high) / 2;
    if (curve(x1, x2, mid) < t) low = mid;
    else high = mid;
  }
  return curve(y1, y2, (low + high) / 2);
}

/** The positions the fill takes from `from` to `to` (percentages of a track `width` pixels
 * wide), one a step, the last exactly `to`; a step that would move the fill by less than a
 * pixel from the last one drawn is null, left undrawn (the ease's tail moves by fractions of
 * a pixel, which cost a frame each and show nothing). */
export function fillSteps(from: number, to: number, width: number, steps = FILL_STEPS): (number | null)[] {
  let drawn = from;
  return Array.from({ length: steps }, (_, k) => {
    if (k === steps - 1) return to;
    const at = from + (to - from) * ease((k + 1) / steps);
    if ((Math.abs(at - drawn) * width) / 100 < 1) return null;
    drawn = at;
    return at;
  });
}

/** The fill's style at `percent` of the track: as wide as the track, slid left by what is left. */
export const fillTransform = (percent: number) => `translateX(${percent - 100}%)`;
