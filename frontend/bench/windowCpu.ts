// The CPU the window's own processes use while a roll is written: the program's process and
// the web view's helper processes (WebKit's web and network processes), read from /proc. The
// ExifTool runs the program starts (the timed wrapper and ExifTool itself, both named
// "exiftool") are the work measured against the bare loop and are left out with everything
// under them; their time never reaches a sample, since a process's own time (utime + stime)
// leaves out its children's.
//
// The samples are taken from the benchmark's process every few milliseconds, each with the
// wall clock; the page reports when Apply was pressed and when the success screen showed, on
// the same clock, and the CPU between them is read off the samples.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

/** The clock ticks of /proc/<pid>/stat's times, a second. */
let ticksPerSecond: number | null = null;
function tickMs(): number {
  ticksPerSecond ??= Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim()) || 100;
  return 1000 / ticksPerSecond;
}

/** The name and the own CPU time (user + system, in ticks) of /proc/<pid>/stat's text. The
 * name is in parentheses and may hold spaces and parentheses itself: the fields follow the
 * last ")". */
export function parseStat(text: string): { name: string; ppid: number; ticks: number } | null {
  const open = text.indexOf("(");
  const close = text.lastIndexOf(")");
  if (open < 0 || close < open) return null;
  const fields = text
    .slice(close + 2)
    .trim()
    .split(" ");
  // Fields from the third on: state ppid pgrp session tty tpgid flags minflt cminflt majflt
  // cmajflt utime stime …
  const utime = Number(fields[11]);
  const stime = Number(fields[12]);
  if (!Number.isFinite(utime) || !Number.isFinite(stime)) return null;
  return { name: text.slice(open + 1, close), ppid: Number(fields[1]), ticks: utime + stime };
}

/** Names of processes whose time is not the window's: ExifTool's runs. */
const NOT_THE_WINDOW = new Set(["exiftool", "perl", "taskset"]);

/** How a process is told in the report: the program itself, the web process, the network
 * process, or another by its name. */
export function processKind(name: string, isRoot: boolean): string {
  if (isRoot) return "program";
  if (/^WebKitWebProces/.test(name)) return "web";
  if (/^WebKitNetworkPr/.test(name)) return "network";
  return name;
}

function childrenOf(pid: number): number[] {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((tid) => {
      try {
        return readFileSync(`/proc/${pid}/task/${tid}/children`, "utf8")
          .trim()
          .split(/\s+/)
          .filter(Boolean)
          .map(Number);
      } catch {
        return [];
      }
    });
  } catch {
    return [];
  }
}

/** One sample: when (wall clock, ms since the epoch) and each process's CPU ms so far. */
export interface CpuSample {
  at: number;
  byProcess: Map<number, { kind: string; ms: number }>;
}

/** The window's processes under `root`, the program, skipping ExifTool's runs and all under
 * them. */
function windowTree(root: number): { pid: number; kind: string }[] {
  const found: { pid: number; kind: string }[] = [];
  const walk = (pid: number, isRoot: boolean) => {
    let stat;
    try {
      stat = parseStat(readFileSync(`/proc/${pid}/stat`, "utf8"));
    } catch {
      return;
    }
    if (!stat || (!isRoot && NOT_THE_WINDOW.has(stat.name))) return;
    found.push({ pid, kind: processKind(stat.name, isRoot) });
    for (const child of childrenOf(pid)) walk(child, false);
  };
  walk(root, true);
  return found;
}

/** Samples the CPU of the window under `root` every `everyMs` until stopped; the tree is
 * looked for anew every `treeEveryMs` (the helper processes start with the program and live as
 * long). Answers the samples taken, the last one at the stop. */
export function sampleWindowCpu(root: number, everyMs = 20, treeEveryMs = 500) {
  const samples: CpuSample[] = [];
  const ms = tickMs();
  let tree = windowTree(root);
  let treeAt = Date.now();
  const take = () => {
    const at = Date.now();
    if (at - treeAt >= treeEveryMs) {
      tree = windowTree(root);
      treeAt = at;
    }
    const byProcess = new Map<number, { kind: string; ms: number }>();
    for (const { pid, kind } of tree) {
      try {
        const stat = parseStat(readFileSync(`/proc/${pid}/stat`, "utf8"));
        if (stat) byProcess.set(pid, { kind, ms: stat.ticks * ms });
      } catch {
        /* ended */
      }
    }
    samples.push({ at, byProcess });
  };
  take();
  const timer = setInterval(take, everyMs);
  return {
    /** The samples so far. */
    samples,
    stop(): CpuSample[] {
      clearInterval(timer);
      take();
      return samples;
    },
  };
}

/** Each process's CPU ms at `at`, read between the two samples around it. A process first seen
 * after an earlier sample had used no time there (it started in between). */
function cpuAt(samples: CpuSample[], at: number): Map<number, { kind: string; ms: number }> {
  const after = samples.findIndex((s) => s.at >= at);
  if (after < 0) return samples.at(-1)?.byProcess ?? new Map();
  if (after === 0) return samples[0].byProcess;
  const a = samples[after - 1];
  const b = samples[after];
  const share = b.at === a.at ? 1 : (at - a.at) / (b.at - a.at);
  const result = new Map<number, { kind: string; ms: number }>();
  for (const [pid, late] of b.byProcess) {
    const early = a.byProcess.get(pid)?.ms ?? late.ms;
    result.set(pid, { kind: late.kind, ms: early + (late.ms - early) * share });
  }
  return result;
}

/** The CPU ms each kind of the window's processes used from `from` to `to` (wall clock, ms
 * since the epoch), and their total. */
export function cpuBetween(
  samples: CpuSample[],
  from: number,
  to: number,
): { total: number; byKind: Record<string, number> } {
  const start = cpuAt(samples, from);
  const end = cpuAt(samples, to);
  const byKind: Record<string, number> = {};
  let total = 0;
  for (const [pid, { kind, ms }] of end) {
    const used = ms - (start.get(pid)?.ms ?? 0);
    byKind[kind] = (byKind[kind] ?? 0) + used;
    total += used;
  }
  return { total, byKind };
}
