// Benchmark: computeJustifiedRows over 1,000 frames of mixed aspect ratios (portrait, 3:2,
// square, 6x7, panoramas, some without a size yet) at the widths of the smallest window, a
// laptop and a large screen. Prints p50, p95 and the worst run.
// Run: npx vite-node wizard/lenses/filmstrip/justifiedRows.bench.ts
import { computeJustifiedRows, GRID_LAYOUT, type FrameEntry, type ThumbnailSizes } from "./justifiedRows";

const COUNT = 1000;
const ROUNDS = 200;
const WIDTHS = [532, 1072, 2200];

let seed = 20261216;
const next = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};
const ASPECTS: [number, number][] = [
  [1500, 1000],
  [1000, 1500],
  [1000, 1000],
  [1400, 1100],
  [3600, 1000],
  [800, 600],
];

const frames: FrameEntry[] = Array.from({ length: COUNT }, (_, index) => ({
  photo: `/roll/frame-${index}.tif`,
  index,
}));
const sizes: ThumbnailSizes = {};
for (const frame of frames) {
  // One frame in ten has no measured size yet and is laid out as 3:2.
  if (next() < 0.1) continue;
  const [w, h] = ASPECTS[Math.floor(next() * ASPECTS.length)];
  sizes[frame.photo] = { w, h };
}

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

for (const width of WIDTHS) {
  const times: number[] = [];
  let rows = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    const start = performance.now();
    rows = computeJustifiedRows(frames, width, sizes, GRID_LAYOUT).length;
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  console.log(
    `computeJustifiedRows ${COUNT} frames, pane ${width} px: ${rows} rows; p50 ${percentile(times, 50).toFixed(3)} ms, p95 ${percentile(times, 95).toFixed(3)} ms, worst ${times[times.length - 1].toFixed(3)} ms`,
  );
}
