// One ExifTool for both sides of a paired roll benchmark, kept on one CPU. The CPUs of a shared
// virtual machine differ in speed, by half as much again at times, and the fast ones change from
// minute to minute: an ExifTool left to the scheduler lands on one or another, and that, not the
// program, decided a roll's ratio. Run through this wrapper, the program's ExifTool and the bare
// loop's run on the same CPU, each through the same two small execs.
import { execFileSync } from "node:child_process";
import { chmodSync, mkdirSync, writeFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { join } from "node:path";
import type { TempHome } from "../browser/harness";

/** The CPUs this process may run on, as `taskset` reports them. */
function allowedCpus(): number[] {
  const list = execFileSync("taskset", ["-cp", String(process.pid)])
    .toString()
    .split(":")
    .pop()!
    .trim();
  const cpus = list.split(",").flatMap((part) => {
    const [from, to = from] = part.split("-").map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
  return cpus.length ? cpus : Array.from({ length: availableParallelism() }, (_, i) => i);
}

/** Milliseconds a fixed piece of Perl takes on `cpu`: the work ExifTool's own is made of. */
function perlMsOn(cpu: number): number {
  const start = performance.now();
  execFileSync("taskset", ["-c", String(cpu), "perl", "-e", "my %h; $h{$_ % 5000} .= 'x' for 1 .. 600_000"]);
  return performance.now() - start;
}

/** The CPU to keep ExifTool on: GL_EXIFTOOL_CPU, else the fastest at the start, each CPU timed
 * twice and the quicker time kept. */
export function exiftoolCpu(): { cpu: number; timings: string } {
  if (process.env.GL_EXIFTOOL_CPU)
    return { cpu: Number(process.env.GL_EXIFTOOL_CPU), timings: "set by GL_EXIFTOOL_CPU" };
  const times = allowedCpus().map((cpu) => ({ cpu, ms: Math.min(perlMsOn(cpu), perlMsOn(cpu)) }));
  const fastest = times.reduce((best, t) => (t.ms < best.ms ? t : best));
  return { cpu: fastest.cpu, timings: times.map((t) => `${t.cpu}: ${t.ms.toFixed(0)} ms`).join(", ") };
}

/** Writes `dir/exiftool`, which runs the real one kept on `cpu`, and answers its path. */
export function writePinnedExiftool(dir: string, cpu: number): string {
  mkdirSync(dir, { recursive: true });
  const path = join(dir, "exiftool");
  writeFileSync(path, `#!/bin/sh\nexec taskset -c ${cpu} /usr/bin/exiftool "$@"\n`);
  chmodSync(path, 0o755);
  return path;
}

/** Puts the folder of a pinned `exiftool` first on `home`'s PATH. */
export function putPinnedExiftoolOnPath(home: TempHome, dir: string): void {
  home.env.PATH = `${dir}:${home.env.PATH}`;
}
