// One ExifTool wrapper for both sides of a paired roll benchmark. It times each run it makes,
// wall clock and CPU (ExifTool's user and system time), into a log beside it: the program's
// runs and the bare loop's are measured alike, so the program's own time a photo outside
// ExifTool can be told apart from ExifTool's, and a ratio can be checked against the CPU each
// side's ExifTool used. Both sides run through the same wrapper and pay its start alike.
//
// Keeping ExifTool on one CPU is opt-in (GL_EXIFTOOL_CPU=<cpu>, or GL_EXIFTOOL_CPU=fastest for
// the quickest at a short piece of Perl at the start): the CPUs of a shared virtual machine
// differ in speed, but the chosen one changes speed within a run as much as any other, and left
// to the scheduler the pairs were no looser. Alternating which side runs first within the pairs
// is what meets a change of load fairly.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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

/** Where ExifTool runs, from `setting` (GL_EXIFTOOL_CPU): unset or empty, wherever the
 * scheduler puts it; a CPU's number, on that CPU; "fastest", on the quickest CPU at the start,
 * each CPU timed twice and the quicker time kept. `note` says which, for the report. */
export function exiftoolPlacement(setting = process.env.GL_EXIFTOOL_CPU): { cpu: number | null; note: string } {
  const value = setting?.trim() ?? "";
  if (value === "") return { cpu: null, note: "ExifTool left to the scheduler on both sides" };
  if (value === "fastest") {
    const times = allowedCpus().map((cpu) => ({ cpu, ms: Math.min(perlMsOn(cpu), perlMsOn(cpu)) }));
    const fastest = times.reduce((best, t) => (t.ms < best.ms ? t : best));
    const timings = times.map((t) => `${t.cpu}: ${t.ms.toFixed(0)} ms`).join(", ");
    return {
      cpu: fastest.cpu,
      note: `ExifTool kept on CPU ${fastest.cpu} on both sides (a piece of Perl on each CPU: ${timings})`,
    };
  }
  if (!/^\d+$/.test(value)) throw new Error(`GL_EXIFTOOL_CPU is "${value}": a CPU's number or "fastest"`);
  return { cpu: Number(value), note: `ExifTool kept on CPU ${value} on both sides (GL_EXIFTOOL_CPU)` };
}

const LOG = "runs.log";

/** Writes `dir/exiftool`, which runs the real one (kept on `cpu` unless it is null) and appends
 * its wall and CPU time to `dir/runs.log`, and answers its path. Bash's own clock and `times`
 * measure it: no process is started beside ExifTool. */
export function writeTimedExiftool(dir: string, cpu: number | null): string {
  mkdirSync(dir, { recursive: true });
  const path = join(dir, "exiftool");
  const run = cpu === null ? "/usr/bin/exiftool" : `taskset -c ${cpu} /usr/bin/exiftool`;
  const log = join(dir, LOG).replaceAll("'", "'\\''");
  writeFileSync(
    path,
    [
      "#!/bin/bash",
      "started=$EPOCHREALTIME",
      `${run} "$@"`,
      "status=$?",
      "ended=$EPOCHREALTIME",
      // `times` prints the shell's own user and system time, then its children's: ExifTool's.
      `{ printf 'run %s %s\\n' "$started" "$ended"; times; } >>'${log}'`,
      "exit $status",
      "",
    ].join("\n"),
  );
  chmodSync(path, 0o755);
  return path;
}

/** Puts the folder of a timed `exiftool` first on `home`'s PATH. */
export function putTimedExiftoolOnPath(home: TempHome, dir: string): void {
  home.env.PATH = `${dir}:${home.env.PATH}`;
}

/** One ExifTool run as the wrapper timed it, in milliseconds. */
export interface ExiftoolRun {
  wallMs: number;
  cpuMs: number;
}

const RECORD = /^run (\d+\.\d+) (\d+\.\d+)\n\S+ \S+\n(\d+)m(\d+\.\d+)s (\d+)m(\d+\.\d+)s$/gm;

/** The runs a log of the wrapper holds, in order. */
export function parseExiftoolRuns(log: string): ExiftoolRun[] {
  return [...log.matchAll(RECORD)].map((m) => ({
    wallMs: (Number(m[2]) - Number(m[1])) * 1000,
    cpuMs: (Number(m[3]) * 60 + Number(m[4]) + Number(m[5]) * 60 + Number(m[6])) * 1000,
  }));
}

/** The runs the wrapper in `dir` timed since the last call, which are then forgotten. */
export function takeExiftoolRuns(dir: string): ExiftoolRun[] {
  const path = join(dir, LOG);
  if (!existsSync(path)) return [];
  const runs = parseExiftoolRuns(readFileSync(path, "utf8"));
  rmSync(path);
  return runs;
}
