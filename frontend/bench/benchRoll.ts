// What the roll benchmarks share, in the loopback mode and in the window alike: the same roll
// of copies of one photo with the same records, the ExifTool that records its argument lists,
// the argument files and the bare shell loop built from them, the command-line batch they are
// measured against, the pairs, and the lines on each side's time outside ExifTool.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { CLI, type TempHome } from "../browser/harness";
import { NIKON_F3, PORTRA_400, SETTINGS, singleLensData } from "../lib/rollTags/testRoll";
import { figureLine, median, ratioLine, reportPairedRatio, reportRatio } from "./ratioReporter";
import type { ExiftoolRun } from "./timedExiftool";

export { median };

/** The photo a roll is copied from, at `path`: about 10 MB of noise, 5000 × 3300 at quality 95. */
export function makeSourcePhoto(path: string): void {
  execFileSync("convert", ["-size", "5000x3300", "xc:gray", "+noise", "Gaussian", "-quality", "95", path]);
}

/** A fresh roll of `count` copies of `source` in `folder`. */
export function freshRoll(source: string, folder: string, count: number): string[] {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  return Array.from({ length: count }, (_, i) => {
    const path = join(folder, `frame ${String(i + 1).padStart(2, "0")}.jpg`);
    copyFileSync(source, path);
    return path;
  });
}

/** `first` and `count - 1` copies of it beside it, named frame-001.jpg on: the photos, in order. */
export function copiesOf(first: string, count: number): string[] {
  const paths = [first];
  for (let i = 1; i < count; i++) {
    const path = join(dirname(first), `frame-${String(i).padStart(3, "0")}.jpg`);
    copyFileSync(first, path);
    paths.push(path);
  }
  return paths;
}

/** ExifTool's own runs inside the back end, in seconds: the "Photo 1 processed took" lines of `log`. */
export const timeInside = (log: string) =>
  [...log.matchAll(/Photo 1 processed took (\d+)ms/g)].reduce((sum, m) => sum + Number(m[1]), 0) / 1000;

/** The argument files `recordExiftool` wrote into `record`, in order, made ready for the bare
 * loop. ExifTool takes "-config" only as its very first argument, never from an argument file:
 * the namespace file is kept as `config` and named on the command line. */
export function shellArgFiles(record: string, config: string): string[] {
  return readdirSync(record)
    .sort()
    .map((name) => {
      const file = join(record, name);
      const lines = readFileSync(file, "utf8").split("\n");
      if (lines[0] === "-config") {
        copyFileSync(lines[1], config);
        writeFileSync(file, lines.slice(2).join("\n"));
      }
      return file;
    });
}

/** What one recorded run does to its photo: ExifTool writes the new file `written`, which then
 * replaces `photo`. The back end hands ExifTool the photo as its standard input and the new
 * file as its standard output ("-o -"), naming neither: the recording ExifTool notes where its
 * standard input led (a "#stdin=" comment, last), and the loop writes a new file of its own
 * beside the photo, as the program does. An older list names both ("-o" NAME, the photo last). */
export interface RecordedRun {
  written: string;
  photo: string;
  throughStreams: boolean;
}

const STDIN_NOTE = "#stdin=";

/** The new file and the photo of each argument file, as `shellArgFiles` left them. */
export function recordedRuns(argFiles: string[]): RecordedRun[] {
  return argFiles.map((file) => {
    const lines = readFileSync(file, "utf8").replace(/\n$/, "").split("\n");
    const o = lines.indexOf("-o");
    if (o < 0 || o + 1 >= lines.length) throw new Error(`${file}: no "-o": the back end no longer writes a new file`);
    const last = lines[lines.length - 1];
    if (lines[o + 1] === "-") {
      if (!last.startsWith(STDIN_NOTE)) throw new Error(`${file}: "-o -" with no note of the photo read`);
      const photo = last.slice(STDIN_NOTE.length);
      return { written: join(dirname(photo), `.${basename(photo)}.bench-new`), photo, throughStreams: true };
    }
    return { written: lines[o + 1], photo: last, throughStreams: false };
  });
}

/** `text` as one shell word. */
const quoted = (text: string) => `'${text.replaceAll("'", "'\\''")}'`;

/** The bare loop over `roll`, doing what the program must do for each photo and nothing else:
 * ExifTool run with the program's own argument list writes the new file, which is synced
 * (the program syncs before it replaces a photo, so that a crash never leaves an empty one)
 * and renamed over the photo. ExifTool's own in-place write ("-overwrite_original") would be
 * the lighter reference, but it renames without a sync, which the program may not do to a
 * user's photo. When the roll is copied, every photo is first copied to its target, as the
 * program copies them all before the first write. Any step that fails ends the loop. `exiftool`
 * is the real one unless a wrapper is named. */
export function shellLoop(
  argFiles: string[],
  config: string,
  roll: string[],
  out?: string,
  exiftool = "/usr/bin/exiftool",
): string {
  const runs = recordedRuns(argFiles);
  const lines = ["set -e"];
  if (out) {
    lines.push(`mkdir -p ${quoted(out)}`);
    runs.forEach((run, i) => lines.push(`cp ${quoted(roll[i])} ${quoted(run.photo)}`));
  }
  for (const [i, run] of runs.entries()) {
    lines.push(
      run.throughStreams
        ? `${quoted(exiftool)} -config ${quoted(config)} -@ ${quoted(argFiles[i])} <${quoted(run.photo)} >${quoted(run.written)}`
        : `${quoted(exiftool)} -config ${quoted(config)} -@ ${quoted(argFiles[i])} >/dev/null`,
      `sync ${quoted(run.written)}`,
      `mv -f ${quoted(run.written)} ${quoted(run.photo)}`,
    );
  }
  return lines.join("\n");
}

/** The records the review step gets for `photos`: tagged in place, or copied into `out`. */
export function rollOf(photos: string[], out?: string) {
  return {
    photos,
    scanDates: {},
    filmData: PORTRA_400,
    cameraData: NIKON_F3,
    lensData: singleLensData({ name: "Nikkor", manufacturer: "Nikon", focalLength: "50", maxAperture: "1.8" }),
    destinationSettings: {
      ...SETTINGS,
      destinationType: out ? "copy" : "overwrite",
      ...(out ? { destinationPath: out } : {}),
      filenamePattern: [{ type: "tag", value: "COUNTER" }],
    },
  };
}

/** Puts an `exiftool` first on `home`'s PATH that writes each argument list to `recordTo` as an
 * ExifTool argument file before running `exiftool`, the real one unless a wrapper is named. */
export function recordExiftool(home: TempHome, recordTo: string, exiftool = "/usr/bin/exiftool"): void {
  const bin = join(home.root, "bin");
  mkdirSync(bin);
  mkdirSync(recordTo, { recursive: true });
  writeFileSync(
    join(bin, "exiftool"),
    `#!/bin/sh\nn=$(ls "${recordTo}" | wc -l)\n{ for a in "$@"; do printf '%s\\n' "$a"; done; printf '${STDIN_NOTE}%s\\n' "$(readlink /proc/$$/fd/0)"; } > "${recordTo}/$(printf %03d "$n").args"\nexec ${quoted(exiftool)} "$@"\n`,
  );
  chmodSync(join(bin, "exiftool"), 0o755);
  home.env.PATH = `${bin}:${home.env.PATH}`;
}

/** Seconds the shell `script` takes; with `cpus` (a `taskset -c` list), kept on those CPUs. */
export function shellRun(script: string, cpus?: string): number {
  const [command, args] = cpus ? ["taskset", ["-c", cpus, "sh", "-c", script]] : ["sh", ["-c", script]];
  const start = performance.now();
  const done = spawnSync(command, args, { stdio: "ignore" });
  if (done.status !== 0) throw new Error(`shell loop failed: ${done.status}`);
  return (performance.now() - start) / 1000;
}

/** Milliseconds one `grainledger-cli batch` takes over `lines`, its start included. */
export function runBatch(home: TempHome, lines: string[]): Promise<number> {
  return new Promise((done, fail) => {
    const started = performance.now();
    const child = spawn(CLI, ["batch"], { env: home.env, stdio: ["pipe", "pipe", "inherit"] });
    let answers = 0;
    child.stdout.on("data", (chunk: Buffer) => (answers += chunk.toString().split("\n").length - 1));
    child.on("error", fail);
    child.on("close", () => {
      if (answers !== lines.length) fail(new Error(`batch answered ${answers} of ${lines.length}`));
      else done(performance.now() - started);
    });
    child.stdin.end(lines.map((l) => `${l}\n`).join(""));
  });
}

/** Writes every dirty page to disk: a run starts with the roll just made already on it, not
 * with 360 MB being written back under its own syncs. */
export function settleDisk(): void {
  execFileSync("sync");
}

/** `runs` pairs, interleaved, alternating which side goes first: the program's run then the
 * bare loop's in the first pair, the loop's then the program's in the second, and so on, so
 * that neither side always meets the machine as the other left it (a disk still writing back,
 * a cache just warmed) and a change of load on a shared machine meets both sides alike. Each
 * run makes its photos anew and settles the disk before its clock starts. The answers are in
 * pairs' order, whichever side went first. */
export async function pairedRuns(
  runs: number,
  pageRun: () => Promise<number>,
  shellRunOnce: () => number,
): Promise<{ page: number[]; shell: number[] }> {
  const page: number[] = [];
  const shell: number[] = [];
  for (let pair = 0; pair < runs; pair++) {
    if (pair % 2 === 0) {
      page.push(await pageRun());
      shell.push(shellRunOnce());
    } else {
      shell.push(shellRunOnce());
      page.push(await pageRun());
    }
  }
  return { page, shell };
}

/** How the pairs of `pairedRuns` were ordered, for the report. */
export const PAIR_ORDER = "alternating which side runs first, the program first in the first pair";

/** One side's ExifTool in one run of the roll: the wall and CPU milliseconds of its `count`
 * runs, summed. `side` names it in the error when it ran ExifTool another number of times. */
export function exiftoolTotals(runs: ExiftoolRun[], count: number, side: string): ExiftoolRun {
  if (runs.length !== count) throw new Error(`${side} ran ExifTool ${runs.length} times for ${count} photos`);
  return runs.reduce((sum, run) => ({ wallMs: sum.wallMs + run.wallMs, cpuMs: sum.cpuMs + run.cpuMs }), {
    wallMs: 0,
    cpuMs: 0,
  });
}

/** One side of a roll's pairs: each run's seconds, and its ExifTool's totals beside them. */
export interface SideRuns {
  seconds: number[];
  exiftool: ExiftoolRun[];
}

/** Milliseconds a photo each run of `side` spent outside ExifTool: the run less its ExifTool
 * runs' wall time, over `count` photos. */
export const outsideExiftool = (side: SideRuns, count: number) =>
  side.seconds.map((seconds, i) => (seconds * 1000 - side.exiftool[i].wallMs) / count);

/** The lines printed beside a roll's ratio: each side's time a photo outside ExifTool (the
 * program's own time, and the loop's sync, rename and shell), run by run, and each side's
 * ExifTool a photo, wall and CPU, with the ratio of their CPU: a ratio that is the program's
 * doing shows in the first, one that is ExifTool's (a slower CPU, a busier machine) in the
 * second. */
export function exiftoolShareLines(what: string, count: number, program: SideRuns, loop: SideRuns): string[] {
  const ms = (values: number[]) =>
    `${median(values).toFixed(1)} ms (runs ${values.map((v) => v.toFixed(1)).join(", ")})`;
  const perPhoto = (side: SideRuns, key: keyof ExiftoolRun) => side.exiftool.map((run) => run[key] / count);
  const programOutside = outsideExiftool(program, count);
  const loopOutside = outsideExiftool(loop, count);
  return [
    `  ${what}, a photo outside ExifTool (medians): the program ${ms(programOutside)}, the bare loop ${ms(loopOutside)}\n` +
      `    ExifTool a photo (medians): the program's wall ${ms(perPhoto(program, "wallMs"))}, CPU ${ms(perPhoto(program, "cpuMs"))}; ` +
      `the loop's wall ${ms(perPhoto(loop, "wallMs"))}, CPU ${ms(perPhoto(loop, "cpuMs"))}`,
    figureLine(`${what}: the program's own time a photo outside ExifTool`, median(programOutside), "ms", "report"),
    figureLine(`${what}: the bare loop's time a photo outside ExifTool`, median(loopOutside), "ms", "report"),
    ratioLine(
      `${what}: ExifTool's CPU a photo, the program's/the loop's, medians`,
      median(perPhoto(program, "cpuMs")),
      median(perPhoto(loop, "cpuMs")),
      "report",
    ),
  ];
}

/** Each of the program's runs with its ExifTool's wall time taken out and the loop's of the
 * same pair put in, in seconds: the run as it would have been had its ExifTool run as fast as
 * the loop's. What is left over the loop is the program's own doing, and what the program's
 * processes took from ExifTool (a CPU it waited for) is no longer in it. */
export function withLoopExiftool(program: SideRuns, loop: SideRuns): number[] {
  return program.seconds.map((seconds, i) => seconds + (loop.exiftool[i].wallMs - program.exiftool[i].wallMs) / 1000);
}

/** A roll's figures against the bare loop, as every roll benchmark prints them: the ratio by
 * medians and run by run (goal ≤ 1.10), the same with each pair's ExifTool time swapped in
 * (withLoopExiftool), then exiftoolShareLines. `what` names the roll ("window roll tagged in
 * place"). */
export function reportRoll(what: string, count: number, program: SideRuns, loop: SideRuns, goal = "<= 1.10"): void {
  reportRatio(`${what}/bare exiftool loop, medians`, median(program.seconds), median(loop.seconds), goal);
  reportPairedRatio(`${what}/bare exiftool loop, run by run`, program.seconds, loop.seconds, goal);
  const swapped = withLoopExiftool(program, loop);
  const label = `${what} with the loop's ExifTool time swapped in/bare exiftool loop`;
  reportRatio(`${label}, medians`, median(swapped), median(loop.seconds), "report");
  reportPairedRatio(`${label}, run by run`, swapped, loop.seconds, "report");
  for (const line of exiftoolShareLines(what, count, program, loop)) console.log(line);
}
