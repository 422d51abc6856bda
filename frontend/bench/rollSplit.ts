// Where the time of one photo goes inside the program, read from what a recorded run leaves:
// the system calls of the program and its children (strace -f -ttt -T -y, the process calls,
// the syncs and the renames only) and the back end's debug log. For each photo: ExifTool's
// start (from the back end's fork to the child's exec), ExifTool's own run (its exec of
// ExifTool to its exit), the sync and the rename of the new file, the close of the replaced
// photo (the program holds it open until it is replaced, so its last close frees its blocks,
// where the loop's rename does), the rest of the back end's command, and the time from the
// command's answer to the next photo's command.
import { basename, dirname, join } from "node:path";
import type { RecordedRun } from "./benchRoll";

/** The strace options that give what `splitOf` reads; the output file and the program follow. */
export const STRACE_OPTIONS = [
  "-f",
  "--seccomp-bpf",
  "-q",
  "-ttt",
  "-T",
  "-y",
  "-e",
  "trace=%process,fsync,fdatasync,rename,renameat,renameat2,close",
];

interface Call {
  pid: number;
  /** Seconds, at the call's entry. */
  at: number;
  name: string;
  args: string;
  result: string;
  /** Seconds spent in the call. */
  took: number;
}

const LINE = /^(\d+)\s+(\d+\.\d+)\s+(.*)$/;
const FINISHED = /^([a-z0-9_]+)\((.*)\)\s+=\s+(\S+)(?:.*?<(\d+\.\d+)>)?\s*$/;
const UNFINISHED = /^([a-z0-9_]+)\((.*?)\s*<unfinished \.\.\.>$/;
const RESUMED = /^<\.\.\. ([a-z0-9_]+) resumed>(.*)\)\s+=\s+(\S+)(?:.*?<(\d+\.\d+)>)?\s*$/;

/** The calls of a strace log, each whole: a call cut by another thread's is joined again, at
 * its entry's time. */
export function straceCalls(text: string): Call[] {
  const calls: Call[] = [];
  const open = new Map<string, Call>();
  for (const raw of text.split("\n")) {
    const line = LINE.exec(raw);
    if (!line) continue;
    const pid = Number(line[1]);
    const at = Number(line[2]);
    const rest = line[3];
    const unfinished = UNFINISHED.exec(rest);
    if (unfinished) {
      const call = { pid, at, name: unfinished[1], args: unfinished[2], result: "?", took: 0 };
      open.set(`${pid} ${call.name}`, call);
      calls.push(call);
      continue;
    }
    const resumed = RESUMED.exec(rest);
    if (resumed) {
      const call = open.get(`${pid} ${resumed[1]}`);
      if (!call) continue;
      open.delete(`${pid} ${resumed[1]}`);
      call.args += resumed[2];
      call.result = resumed[3];
      call.took = Number(resumed[4] ?? 0);
      continue;
    }
    const finished = FINISHED.exec(rest);
    if (finished) {
      calls.push({
        pid,
        at,
        name: finished[1],
        args: finished[2],
        result: finished[3],
        took: Number(finished[4] ?? 0),
      });
    } else if (/^exit(_group)?\(/.test(rest)) {
      // "exit_group(0) = ?" has no duration; the process ends there.
      calls.push({ pid, at, name: rest.slice(0, rest.indexOf("(")), args: "", result: "?", took: 0 });
    }
  }
  return calls;
}

const SPAWNS = new Set(["clone", "clone3", "fork", "vfork"]);
const RENAMES = new Set(["rename", "renameat", "renameat2"]);

/** The first quoted path of a call's arguments, or the path strace's -y shows for its file. */
const firstPath = (args: string) => /"((?:[^"\\]|\\.)*)"/.exec(args)?.[1] ?? /^\d+<(.*)>/.exec(args)?.[1];

/** The last quoted path of a call's arguments (a rename's target). */
const lastPath = (args: string) => [...args.matchAll(/"((?:[^"\\]|\\.)*)"/g)].at(-1)?.[1];

export interface PhotoSplit {
  /** Milliseconds each, for one photo. */
  start: number;
  /** The recording ExifTool's own shell before it runs the real one (recorded runs only). */
  recorder: number;
  exiftool: number;
  sync: number;
  rename: number;
  /** The close, after the rename, of the descriptor that held the photo replaced. */
  close: number;
}

/** The split of each recorded run, in order; a run whose calls are not all found is left out. */
export function photoSplits(text: string, runs: RecordedRun[]): PhotoSplit[] {
  const calls = straceCalls(text);
  const splits: PhotoSplit[] = [];
  for (const run of runs) {
    // The program names its own new file, beside the photo and through the folder's
    // descriptor: its rename is the last one over the photo (a copied roll's copy came first).
    const rename = [...calls]
      .reverse()
      .find(
        (c) =>
          RENAMES.has(c.name) &&
          c.result === "0" &&
          (firstPath(c.args) === run.written ||
            (run.throughStreams && [run.photo, basename(run.photo)].includes(lastPath(c.args) ?? ""))),
      );
    if (!rename) continue;
    const renamed = firstPath(rename.args) ?? "";
    const written = renamed.startsWith("/") ? renamed : join(dirname(run.photo), renamed);
    const thread = rename.pid;
    const sync = calls.find(
      (c) => c.pid === thread && (c.name === "fsync" || c.name === "fdatasync") && firstPath(c.args) === written,
    );
    const before = sync ?? rename;
    // The photo it replaced, still open: strace -y names it by its old path, now deleted
    // ("4</roll/frame 01.jpg>(deleted)").
    const close = calls.find(
      (c) => c.name === "close" && c.at > rename.at && c.args.endsWith("(deleted)") && firstPath(c.args) === run.photo,
    );
    // The back end's last child before the sync that ran an ExifTool.
    const spawned = calls.filter(
      (c) => c.pid === thread && SPAWNS.has(c.name) && c.at < before.at && !c.args.includes("CLONE_THREAD"),
    );
    let found: PhotoSplit | null = null;
    for (let k = spawned.length - 1; k >= 0 && !found; k--) {
      const child = Number(spawned[k].result);
      const execs = calls.filter((c) => c.pid === child && c.name === "execve" && c.result === "0");
      const exit = calls.find((c) => c.pid === child && c.name.startsWith("exit"));
      if (execs.length === 0 || !exit || !/\/exiftool"/.test(execs.at(-1)!.args)) continue;
      const ms = (from: number, to: number) => (to - from) * 1000;
      found = {
        start: ms(spawned[k].at, execs[0].at),
        recorder: ms(execs[0].at, execs.at(-1)!.at),
        exiftool: ms(execs.at(-1)!.at, exit.at),
        sync: (sync?.took ?? 0) * 1000,
        rename: rename.took * 1000,
        close: (close?.took ?? 0) * 1000,
      };
    }
    if (found) splits.push(found);
  }
  return splits;
}

const STAMP = /^\[(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)\.(\d{3}) UTC\] (.*)$/;

/** The lines of a debug log with their times (milliseconds). */
function stampedLines(log: string): { at: number; text: string }[] {
  return log.split("\n").flatMap((line) => {
    const m = STAMP.exec(line);
    if (!m) return [];
    const [y, mo, d, h, mi, s, ms] = m.slice(1, 8).map(Number);
    return [{ at: Date.UTC(y, mo - 1, d, h, mi, s, ms), text: m[8] }];
  });
}

export interface CommandTimes {
  /** Milliseconds of each write_metadata command, by the back end's own clock. */
  commands: number[];
  /** Milliseconds from each command's last line to the next photo's first (n − 1 of them). */
  between: number[];
}

/** The back end's time for each photo's write_metadata and the gaps between them, from the
 * debug log of a roll written one command a photo. */
export function commandTimes(log: string): CommandTimes {
  const lines = stampedLines(log);
  const commands = [...log.matchAll(/Total metadata write operation took (\d+)ms/g)].map((m) => Number(m[1]));
  const between: number[] = [];
  let lastEnd: number | null = null;
  for (const line of lines) {
    if (line.text.includes("Starting metadata write for")) {
      if (lastEnd !== null) between.push(line.at - lastEnd);
      lastEnd = null;
    } else if (line.text.includes("Total metadata write operation took")) {
      lastEnd = line.at;
    }
  }
  return { commands, between };
}

const mean = (values: number[]) => (values.length ? values.reduce((a, b) => a + b, 0) / values.length : NaN);

export interface SplitSummary {
  photos: number;
  /** Mean milliseconds a photo. */
  start: number;
  recorder: number;
  exiftool: number;
  sync: number;
  rename: number;
  close: number;
  /** The back end's command less the six above. */
  rest: number;
  /** From one command's answer (its last log line) to the next photo's command. */
  between: number;
}

export function summarize(splits: PhotoSplit[], times: CommandTimes): SplitSummary {
  const part = (key: keyof PhotoSplit) => mean(splits.map((s) => s[key]));
  const parts = part("start") + part("recorder") + part("exiftool") + part("sync") + part("rename") + part("close");
  return {
    photos: splits.length,
    start: part("start"),
    recorder: part("recorder"),
    exiftool: part("exiftool"),
    sync: part("sync"),
    rename: part("rename"),
    close: part("close"),
    rest: mean(times.commands) - parts,
    between: mean(times.between),
  };
}

/** One line for the closing note. */
export function splitLine(what: string, s: SplitSummary, pageBetween: number): string {
  const ms = (v: number) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : "not measured");
  return (
    `split ${what}, a photo (mean of ${s.photos}): start ExifTool ${ms(s.start)}; ExifTool's own run ` +
    `${ms(s.exiftool)}; fsync ${ms(s.sync)}; rename ${ms(s.rename)}; close of the replaced photo ${ms(s.close)}; ` +
    `rest of the back end ${ms(s.rest)}; ` +
    `answer to the next command ${ms(s.between)}, of which the page ${ms(pageBetween)} ` +
    `(the recording shell's own ${ms(s.recorder)} is not in the paired runs)`
  );
}
