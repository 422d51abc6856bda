// Benchmark: the program's own window (build/grainledger under Xvfb: WebKitGTK and its message
// bridge, the page built as it ships) through what the photographer waits for:
// - a roll of 36 JPEGs of about 10 MB from "Apply Metadata →" to the success screen, tagged in
//   place and copied into a folder, against a shell loop that does what the program must do for
//   each photo: one bare `exiftool` with the argument list the back end used (recorded from a
//   first run) writing the new file, `sync` of that file and `mv` over the photo, with a `cp` of
//   every photo first for the copies; both sides' ExifTool run through one wrapper that times
//   it (and keeps it on one CPU when GL_EXIFTOOL_CPU asks); pairs interleaved, alternating
//   which side runs first; goal ≤ 1.10 by medians and run by run (≤ 1.05 with both sides held
//   to two CPUs), the same with each pair's ExifTool time swapped in, each side's time a photo
//   outside ExifTool and the window's own CPU a photo (its processes from Apply to the success
//   screen, ExifTool's runs left out; goal ≤ 40 ms) beside it; Apply is pressed once the
//   window is quiet after its start; the recorded run, traced with
//   strace where it is installed, gives the split of a photo's time inside the program;
// - the photo step taking 300 photos: the page's time per "preview-ready" event (goal < 2 ms),
//   and the scan-date pass of the drop (beside the preview pass, as the photographer meets it)
//   against one `grainledger-cli batch` of 300 bare get_file_stats, both as measured.
// Each run starts the program in a home of its own; the page reports through the window title.
// Run: npm run bench:window   (GL_WINDOW_PAIRS sets the roll's pairs, default 5; GL_WINDOW_RUNS
// the strip's runs, default 3; GL_EXIFTOOL_CPU=<cpu> or =fastest keeps ExifTool on one CPU;
// GL_WINDOW_CPUS=0,1 holds both sides to those CPUs, as on a two-core laptop (any `taskset -c`
// list); GL_WINDOW_SETTLE=0 presses Apply without waiting for the window to be quiet;
// `npm run bench:window -- -t JPEGs` runs the roll alone)
import { execFile, execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { invokeCli, makeTempHome, readDebugLog, type TempHome } from "../browser/harness";
import { NIKON_F3 } from "../lib/rollTags/testRoll";
import {
  copiesOf,
  exiftoolTotals,
  freshRoll,
  makeSourcePhoto,
  median,
  PAIR_ORDER,
  pairedRuns,
  recordedRuns,
  recordExiftool,
  reportRoll,
  rollOf,
  runBatch,
  settleDisk,
  shellArgFiles,
  shellLoop,
  shellRun,
} from "./benchRoll";
import { buildBenchPage } from "./buildBenchPage";
import {
  type ExiftoolRun,
  exiftoolPlacement,
  putTimedExiftoolOnPath,
  takeExiftoolRuns,
  writeTimedExiftool,
} from "./timedExiftool";
import { reportFigure, reportRatio } from "./ratioReporter";
import { commandTimes, photoSplits, splitLine, STRACE_OPTIONS, summarize } from "./rollSplit";
import { cpuBetween, type CpuSample, sampleWindowCpu } from "./windowCpu";

// The program as the window tests start it: the same start-up, and the page of
// GRAINLEDGER_PAGE_DIR, which the program a user starts takes in debug builds only.
const PROGRAM = resolve(process.env.GL_PROGRAM ?? join(__dirname, "../../build/tests/window/grainledger_window_probe"));
const PAIRS = Number(process.env.GL_WINDOW_PAIRS ?? 5);
const RUNS = Number(process.env.GL_WINDOW_RUNS ?? 3);
const COUNT = 36;
const FRAMES = 300;
/** The CPUs both sides are held to (a `taskset -c` list), or none: the 2-CPU mode is "0,1". */
const CPUS = (() => {
  const list = process.env.GL_WINDOW_CPUS?.trim() ?? "";
  if (list !== "" && !/^\d+(-\d+)?(,\d+(-\d+)?)*$/.test(list)) {
    throw new Error(`GL_WINDOW_CPUS is "${list}": a CPU list for taskset -c, such as 0,1`);
  }
  return list || undefined;
})();
/** The goal of the roll's ratio: held to two CPUs, the window's own work must leave ExifTool
 * its CPU. */
const ROLL_GOAL = CPUS ? "<= 1.05" : "<= 1.10";

const root = mkdtempSync(join(tmpdir(), "gl-window-bench-"));
let pageDir: string;
const timedDir = join(root, "timed-exiftool");
let timedExiftool: string;

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error("no X display: run through `npm run bench:window` (xvfb-run)");
  pageDir = join(root, "page");
  await buildBenchPage("window", pageDir, { assetsInlineLimit: 0 });
  makeSourcePhoto(join(root, "source.jpg"));
  const { cpu, note } = exiftoolPlacement();
  timedExiftool = writeTimedExiftool(timedDir, cpu);
  console.log(`  ${note}`);
  console.log(
    CPUS
      ? `  both sides held to CPUs ${CPUS} (taskset -c ${CPUS}): the program with its web processes, and the bare loop`
      : "  both sides on all CPUs",
  );
});

afterAll(() => rmSync(root, { recursive: true, force: true }));

function windowTitles(): Promise<string> {
  return new Promise((done) =>
    execFile("xwininfo", ["-root", "-tree"], { maxBuffer: 8 << 20 }, (_e, out) => done(String(out ?? ""))),
  );
}

/** The window is quiet: its processes used less than 25 ms of CPU in the last second (a window
 * at rest uses about 5), or 60 s have passed since the start, whichever comes first. Started
 * afresh for each run, the window would otherwise write the roll beside the last of its own
 * start (compiling the page's script, the first collections, the caches filled), which a user
 * never meets: the wizard's steps come first. */
function settledWord(samples: CpuSample[], started: number): boolean {
  // GL_WINDOW_SETTLE=0: Apply at once, the start's last work beside the roll.
  if (process.env.GL_WINDOW_SETTLE === "0" || performance.now() - started > 60_000) return true;
  const now = Date.now();
  if (samples.length === 0 || samples[0].at > now - 1500) return false;
  return cpuBetween(samples, now - 1000, now).total < 25;
}

/** Where strace is, when it is installed. */
const STRACE = ["/usr/bin/strace", "/bin/strace"].find((path) => existsSync(path));

/** Starts the program on `scenario` in `home` and answers what its page reports; with
 * `traceTo`, under strace writing there (the program and its children in a process group of
 * their own, all ended together, since strace leaves what it traces running); with `cpu`, the
 * samples of its processes' CPU (never beside strace, whose own time would be in them). Both
 * sides' CPUs are those of GL_WINDOW_CPUS. */
async function inWindow(
  home: TempHome,
  scenario: object,
  { traceTo, cpu = false }: { traceTo?: string; cpu?: boolean } = {},
): Promise<{ result: Record<string, unknown>; samples: CpuSample[] }> {
  const dir = join(home.root, "page");
  cpSync(pageDir, dir, { recursive: true });
  writeFileSync(join(dir, "scenario.json"), JSON.stringify(scenario));
  const runtime = join(home.root, "run");
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = {
    ...home.env,
    DISPLAY: process.env.DISPLAY,
    ...(process.env.XAUTHORITY ? { XAUTHORITY: process.env.XAUTHORITY } : {}),
    XDG_RUNTIME_DIR: runtime,
    GRAINLEDGER_PAGE_DIR: dir,
    // Xvfb has no GPU.
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
  };
  const [program, programArgs] =
    traceTo && STRACE ? [STRACE, [...STRACE_OPTIONS, "-o", traceTo, PROGRAM]] : [PROGRAM, []];
  // taskset runs the program in its own place (exec), so the child's pid is the program's.
  const [command, args] = CPUS
    ? ["taskset", ["-c", CPUS, program, ...programArgs]]
    : [program, programArgs as string[]];
  const child = spawn(command, args, {
    env,
    detached: true,
    stdio: ["ignore", "ignore", process.env.BENCH_TRACE ? "inherit" : "ignore"],
  });
  const ended = new Promise((r) => child.on("exit", r));
  // A roll's page waits for the word that the window is quiet (settledWord).
  const sampler = "roll" in scenario ? sampleWindowCpu(child.pid!) : null;
  let settled = false;
  try {
    const started = performance.now();
    while (performance.now() - started < 1_200_000) {
      if (sampler && !settled && settledWord(sampler.samples, started)) {
        writeFileSync(join(dir, "go.json"), "{}");
        settled = true;
      }
      const match = /"bench-result (\{.*\})": \(/.exec(await windowTitles());
      if (match) {
        const result = JSON.parse(match[1]) as Record<string, unknown>;
        if (result.error) throw new Error(`the page failed: ${String(result.error)}`);
        const samples = sampler?.stop() ?? [];
        return { result, samples: cpu && !traceTo ? samples : [] };
      }
      if (child.exitCode !== null) throw new Error(`the program ended (${child.exitCode})`);
      // The figure is timed inside the page, so a later look costs it nothing; a look is a
      // process and an X round trip, which would otherwise run beside the ExifTool runs measured.
      await new Promise((r) => setTimeout(r, 1000));
    }
    throw new Error("no result from the window");
  } finally {
    sampler?.stop();
    try {
      process.kill(-child.pid!, "SIGTERM");
    } catch {
      /* already gone */
    }
    await ended;
  }
}

/** A home whose `exiftool` writes each argument list to `recordTo` before running the timed one. */
function recordingHome(recordTo: string): TempHome {
  const home = makeTempHome();
  recordExiftool(home, recordTo, timedExiftool);
  return home;
}

/** What the page reports of a roll: the whole run, and where its own time went. */
interface PageRoll {
  seconds: number;
  /** Apply pressed and the success screen shown, on the wall clock (ms since the epoch). */
  appliedAt: number;
  doneAt: number;
  /** The copies (a copied roll) and the writes, from the first sent to the last answered, on
   * the same clock. */
  copiesAt: [number, number] | null;
  writesAt: [number, number];
  writes: number;
  beforeWritesMs: number;
  copiesMs: number;
  writeMs: number;
  pageBetweenMs: number;
  afterWritesMs: number;
}

async function measureRoll(copies: boolean) {
  const source = join(root, "source.jpg");
  const photos = join(root, "roll");
  const out = copies ? join(root, "out") : undefined;
  const record = join(root, copies ? "args-copy" : "args-in-place");
  const trace = join(root, copies ? "trace-copy.txt" : "trace-in-place.txt");
  // The recorded run: the argument lists of the bare loop, and the split of a photo's time.
  const recorder = recordingHome(record);
  await invokeCli(recorder, "enable_debug_logging");
  const roll = freshRoll(source, photos, COUNT);
  settleDisk();
  const recorded = (await inWindow(recorder, { kind: "roll", roll: rollOf(roll, out) }, { traceTo: trace }))
    .result as object as PageRoll;
  const log = readDebugLog(recorder);
  const config = join(root, "grainledger_exiftool.config");
  const argFiles = shellArgFiles(record, config);
  recorder.remove();
  if (argFiles.length !== COUNT) throw new Error(`recorded ${argFiles.length} runs`);
  const runs = recordedRuns(argFiles);
  const split = summarize(existsSync(trace) ? photoSplits(readFileSync(trace, "utf8"), runs) : [], commandTimes(log));
  rmSync(trace, { force: true });

  const details: PageRoll[] = [];
  const windowCpu: WindowCpu[] = [];
  const pageExiftool: ExiftoolRun[] = [];
  const shellExiftool: ExiftoolRun[] = [];
  const pageRun = async () => {
    const roll = freshRoll(source, photos, COUNT);
    if (out) rmSync(out, { recursive: true, force: true });
    settleDisk();
    const home = makeTempHome();
    putTimedExiftoolOnPath(home, timedDir);
    takeExiftoolRuns(timedDir);
    const { result: reported, samples } = await inWindow(
      home,
      { kind: "roll", roll: rollOf(roll, out) },
      { cpu: true },
    );
    const result = reported as object as PageRoll;
    home.remove();
    if (result.writes !== COUNT) throw new Error(`the page wrote ${result.writes} photos`);
    windowCpu.push({
      ...cpuBetween(samples, result.appliedAt, result.doneAt),
      copies: result.copiesAt ? cpuBetween(samples, ...result.copiesAt).total : 0,
      writes: cpuBetween(samples, ...result.writesAt).total,
    });
    pageExiftool.push(exiftoolTotals(takeExiftoolRuns(timedDir), COUNT, "the program"));
    details.push(result);
    return result.seconds;
  };
  const shellRunOnce = () => {
    const roll = freshRoll(source, photos, COUNT);
    if (out) rmSync(out, { recursive: true, force: true });
    settleDisk();
    takeExiftoolRuns(timedDir);
    const seconds = shellRun(shellLoop(argFiles, config, roll, out, timedExiftool), CPUS);
    shellExiftool.push(exiftoolTotals(takeExiftoolRuns(timedDir), COUNT, "the bare loop"));
    return seconds;
  };
  const { page, shell } = await pairedRuns(PAIRS, pageRun, shellRunOnce);
  // The loop's last run did the work: each photo replaced by its tagged form, no new file left.
  for (const run of [runs[0], runs[COUNT - 1]]) {
    const make = execFileSync("/usr/bin/exiftool", ["-s3", "-Make", run.photo]).toString().trim();
    if (make !== NIKON_F3.manufacturer || existsSync(run.written))
      throw new Error(`the bare loop left ${run.photo} untagged`);
  }
  rmSync(record, { recursive: true, force: true });
  return { page, shell, pageExiftool, shellExiftool, split, recorded, details, windowCpu };
}

/** The window's CPU in one program run, in ms: from Apply to the success screen, in all and by
 * process, and within it during the copies (which copy the photos in the program's process,
 * as `cp` does beside the loop) and during the writes. */
interface WindowCpu {
  total: number;
  byKind: Record<string, number>;
  copies: number;
  writes: number;
}

/** The window's CPU a photo, run by run, by process and by phase (medians). */
function windowCpuLines(what: string, runs: WindowCpu[]): string[] {
  const perPhoto = runs.map((run) => run.total / COUNT);
  const kinds = [...new Set(runs.flatMap((run) => Object.keys(run.byKind)))];
  const byKind = kinds
    .map((kind) => `${kind} ${median(runs.map((run) => (run.byKind[kind] ?? 0) / COUNT)).toFixed(1)} ms`)
    .join(", ");
  return [
    `  ${what}, the window's own CPU a photo from Apply to the success screen (ExifTool's runs left out): ` +
      `${median(perPhoto).toFixed(1)} ms (runs ${perPhoto.map((v) => v.toFixed(1)).join(", ")}); by process (medians): ${byKind}; ` +
      `while the tags are written ${median(runs.map((run) => run.writes / COUNT)).toFixed(1)} ms` +
      (runs.some((run) => run.copies > 0)
        ? `, while the photos are copied ${median(runs.map((run) => run.copies / COUNT)).toFixed(1)} ms`
        : ""),
    `figure ${what}: the window's CPU a photo: ${median(perPhoto).toFixed(1)} ms (goal <= 40)`,
  ];
}

it(`${COUNT} JPEGs of about 10 MB from Apply to the success screen, in the window`, async () => {
  for (const copies of [false, true]) {
    const { page, shell, pageExiftool, shellExiftool, split, recorded, details, windowCpu } = await measureRoll(copies);
    const what = (copies ? "copied into a folder" : "tagged in place") + (CPUS ? ` on CPUs ${CPUS}` : "");
    const seconds = (runs: number[]) => runs.map((r) => r.toFixed(2)).join(", ");
    const ms = (values: number[]) => `${median(values).toFixed(0)} ms`;
    const perPhoto = ((median(page) - median(shell)) * 1000) / COUNT;
    console.log(
      `  window roll ${what}, ${PAIRS} pairs (${PAIR_ORDER}): program ${median(page).toFixed(2)} s ` +
        `(runs ${seconds(page)}), bare loop ${median(shell).toFixed(2)} s (runs ${seconds(shell)}); ` +
        `the program ${perPhoto.toFixed(1)} ms a photo over the loop (medians)\n` +
        `    the page in the program's runs (medians): Apply to the first write ${ms(details.map((d) => d.beforeWritesMs))}` +
        (copies ? ` (the copies ${ms(details.map((d) => d.copiesMs))})` : "") +
        `; a write from sent to answered ${(median(details.map((d) => d.writeMs)) / COUNT).toFixed(1)} ms a photo; ` +
        `an answer to the next write ${(median(details.map((d) => d.pageBetweenMs)) / (COUNT - 1)).toFixed(1)} ms; ` +
        `the last answer to the success screen ${ms(details.map((d) => d.afterWritesMs))}`,
    );
    reportRoll(
      `window roll ${what}`,
      COUNT,
      { seconds: page, exiftool: pageExiftool },
      { seconds: shell, exiftool: shellExiftool },
      ROLL_GOAL,
    );
    for (const line of windowCpuLines(`window roll ${what}`, windowCpu)) console.log(line);
    console.log(
      STRACE
        ? splitLine(
            `window roll ${what} (the recorded run: debug log on, under strace)`,
            split,
            recorded.pageBetweenMs / (COUNT - 1),
          )
        : `split window roll ${what}: not measured (strace is not installed)`,
    );
  }
});

it(`the photo step taking ${FRAMES} photos, in the window`, async () => {
  const home = makeTempHome();
  const roll = join(home.root, "roll");
  mkdirSync(roll, { recursive: true });
  const first = join(roll, "frame-000.jpg");
  execFileSync("convert", ["-size", "300x200", "gradient:#d8a060-#203050", first]);
  const paths = copiesOf(first, FRAMES);
  const perEvent: number[] = [];
  const perEventOnEmptyPage: number[] = [];
  const passes: number[] = [];
  const details: string[] = [];
  const ms = (value: unknown, digits = 0) => `${Number(value).toFixed(digits)} ms`;
  for (let run = 0; run < RUNS; run++) {
    // A fresh cache each run: every preview is made, and reported, anew.
    rmSync(join(home.root, "cache"), { recursive: true, force: true });
    const { result } = await inWindow(home, { kind: "photos", paths });
    expect(result.events).toBe(FRAMES);
    perEvent.push(Number(result.perEventMs));
    perEventOnEmptyPage.push(Number(result.perEventOnEmptyPageMs));
    passes.push(Number(result.passMs));
    details.push(
      `handler ${ms(result.handlerMs)}; ${result.frames} frames after an event ${ms(result.frameMs)}; ` +
        `a frame of the pass without one ${ms(result.passFrameMs, 2)} (${result.otherFrames} frames), ` +
        `of the page after the pass ${ms(result.settledFrameMs, 2)}, of an empty page ${ms(result.idleFrameMs, 2)}`,
    );
  }
  const stats = paths.map((path) => JSON.stringify({ cmd: "get_file_stats", args: { path } }));
  const batches: number[] = [];
  for (let i = 0; i < RUNS; i++) batches.push(await runBatch(home, stats));
  home.remove();
  const runs = (values: number[]) => values.map((v) => v.toFixed(2)).join(", ");
  console.log(
    `  window strip: ${median(perEvent).toFixed(2)} ms per event against a frame of the pass without one ` +
      `(runs ${runs(perEvent)}); ${median(perEventOnEmptyPage).toFixed(2)} ms against an empty page's frame ` +
      `(runs ${runs(perEventOnEmptyPage)})\n    ${details.join("\n    ")}\n` +
      `  window scan dates: pass ${median(passes).toFixed(0)} ms (passes ${passes.map((p) => p.toFixed(0)).join(", ")}), ` +
      `batch of ${FRAMES} get_file_stats ${median(batches).toFixed(0)} ms as measured, its start included`,
  );
  reportFigure(`window strip page time per preview-ready event (${FRAMES} frames)`, median(perEvent), "ms", "< 2");
  reportRatio(
    `window scan-date pass (${FRAMES} photos)/one batch of ${FRAMES} get_file_stats`,
    median(passes),
    median(batches),
    "report",
  );
});
