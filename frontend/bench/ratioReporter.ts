// The page benchmarks' one way of printing their figures, in the back end's form
// (bench/ratio_reporter.h): one line per pair of measures, ours over the reference's, with the
// goal it is held to; and one line per figure that has no reference, with its goal.

/** The middle of `values` (the upper of the two middles for an even count). */
export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** "ratio <label>: <ours / reference> (goal <goal>)"; ours and reference as measured, in the
 * same unit. Nothing is subtracted from either: a ratio is never negative. */
export function ratioLine(label: string, ours: number, reference: number, goal: string): string {
  if (!(reference > 0) || !(ours >= 0)) return `ratio ${label}: not measured (goal ${goal})`;
  return `ratio ${label}: ${(ours / reference).toFixed(2)} (goal ${goal})`;
}

/** "ratio <label>: <median of ours[i] / reference[i]> (goal <goal>; N pairs: …)": for figures
 * whose reference moves from run to run (ExifTool's own time on a roll), each run is held
 * against the reference measured beside it rather than against another run's. */
export function pairedRatioLine(label: string, ours: number[], reference: number[], goal: string): string {
  const ratios = ours.map((value, i) => value / reference[i]).filter((ratio) => Number.isFinite(ratio) && ratio >= 0);
  if (ratios.length === 0 || ratios.length !== ours.length || ours.length !== reference.length) {
    return `ratio ${label}: not measured (goal ${goal})`;
  }
  const each = ratios.map((ratio) => ratio.toFixed(2)).join(", ");
  return `ratio ${label}: ${median(ratios).toFixed(2)} (goal ${goal}; median of ${ratios.length} pairs: ${each})`;
}

/** "figure <label>: <value> <unit> (goal <goal>)". */
export function figureLine(label: string, value: number, unit: string, goal: string): string {
  if (!Number.isFinite(value)) return `figure ${label}: not measured (goal ${goal})`;
  return `figure ${label}: ${value.toFixed(value < 10 ? 2 : 0)} ${unit} (goal ${goal})`;
}

export function reportRatio(label: string, ours: number, reference: number, goal: string): void {
  console.log(ratioLine(label, ours, reference, goal));
}

export function reportPairedRatio(label: string, ours: number[], reference: number[], goal: string): void {
  console.log(pairedRatioLine(label, ours, reference, goal));
}

export function reportFigure(label: string, value: number, unit: string, goal: string): void {
  console.log(figureLine(label, value, unit, goal));
}
