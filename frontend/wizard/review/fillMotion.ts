// How the progress fill moves to a new position: eased as CSS's "ease" over 0.3 s, in steps
// 60 ms apart (the first at once, drawn with the new percentage) rather than once a display
// frame. Where the web view draws without a GPU, every frame in which anything moves costs the
// window a rendering pass, the page's overlay scroll bar drawn again and a copy to the screen,
// at much the same price however little moved, while the fill moves a few pixels a photo: the
// steps keep the curve and its time at a fraction of the frames.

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
 * wide), one a step, ending exactly at `to`. A step that would move the fill by less than a
 * pixel from the last one drawn is null, left undrawn, and once the ease is within a pixel of
 * the end the end is drawn and the steps stop: its tail moves by fractions of a pixel, which
 * show nothing and cost a frame each. */
export function fillSteps(from: number, to: number, width: number, steps = FILL_STEPS): (number | null)[] {
  const pixels = (a: number, b: number) => (Math.abs(a - b) * width) / 100;
  const result: (number | null)[] = [];
  let drawn = from;
  for (let k = 0; k < steps; k++) {
    const at = from + (to - from) * ease((k + 1) / steps);
    if (k === steps - 1 || pixels(at, to) < 1) {
      result.push(to);
      break;
    }
    if (pixels(at, drawn) < 1) {
      result.push(null);
      continue;
    }
    drawn = at;
    result.push(at);
  }
  return result;
}

/** The fill's style at `percent` of the track: as wide as the track, slid left by what is left. */
export const fillTransform = (percent: number) => `translateX(${percent - 100}%)`;
