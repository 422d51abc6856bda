// The page benchmarks' one way of printing their figures, in the back end's form
// (bench/ratio_reporter.h): one line per pair of measures, ours over the reference's, with the
// goal it is held to; and one line per figure that has no reference, with its goal.

/** "ratio <label>: <ours / reference> (goal <goal>)"; ours and reference as measured, in the
 * same unit. Nothing is subtracted from either: a ratio is never negative. */
export function ratioLine(label: string, ours: number, reference: number, goal: string): string {
  if (!(reference > 0) || !(ours >= 0)) return `ratio ${label}: not measured (goal ${goal})`;
  return `ratio ${label}: ${(ours / reference).toFixed(2)} (goal ${goal})`;
}

/** "figure <label>: <value> <unit> (goal <goal>)". */
export function figureLine(label: string, value: number, unit: string, goal: string): string {
  if (!Number.isFinite(value)) return `figure ${label}: not measured (goal ${goal})`;
  return `figure ${label}: ${value.toFixed(value < 10 ? 2 : 0)} ${unit} (goal ${goal})`;
}

export function reportRatio(label: string, ours: number, reference: number, goal: string): void {
  console.log(ratioLine(label, ours, reference, goal));
}

export function reportFigure(label: string, value: number, unit: string, goal: string): void {
  console.log(figureLine(label, value, unit, goal));
}
