// Times one operation and writes "<operation> took <n>ms" to the debug log at its end.
import type { DebugLogClient } from "../lib/debugLogClient";

export class PerfTimer {
  private readonly start: number;

  constructor(
    private readonly operation: string,
    private readonly log: Pick<DebugLogClient, "debugLogPerformance">,
    private readonly now: () => number = () => performance.now(),
  ) {
    this.start = now();
  }

  /** Sends the elapsed milliseconds, rounded, to the debug log; returns them unrounded. */
  async end(): Promise<number> {
    const elapsed = this.now() - this.start;
    await this.log.debugLogPerformance(this.operation, Math.round(elapsed));
    return elapsed;
  }
}
