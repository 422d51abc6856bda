// Benchmark: the program's own window (build/grainledger under Xvfb: WebKitGTK and its message
// bridge, the page built as it ships) through what the photographer waits for:
// - a roll of 36 JPEGs of about 10 MB from "Apply Metadata →" to the success screen, tagged in
//   place and copied into a folder, against a shell loop of one bare `exiftool` per photo with
//   the argument lists the back end used (recorded from a first run), `cp` before each for the
//   copies; goal ≤ 1.10;
// - the photo step taking 300 photos: the page's time per "preview-ready" event (goal < 2 ms),
//   and the scan-date pass of the drop (beside the preview pass, as the photographer meets it)
//   against one `grainledger-cli batch` of 300 bare get_file_stats, both as measured.
// Each run starts the program in a home of its own; the page reports through the window title.
// Run: npm run bench:window   (GL_WINDOW_RUNS sets the runs per figure, default 3)
import { execFile, execFileSync, spawn } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { invokeCli, makeTempHome, readDebugLog, type TempHome } from "../browser/harness";
import {
  copiesOf,
  freshRoll,
  makeSourcePhoto,
  median,
  pairedRuns,
  recordExiftool,
  rollOf,
  runBatch,
  shellArgFiles,
  shellLoop,
  shellRun,
  timeInside,
} from "./benchRoll";
import { buildBenchPage } from "./buildBenchPage";
import { reportFigure, reportPairedRatio, reportRatio } from "./ratioReporter";

// The program as the window tests start it: the same start-up, and the page of
// GRAINLEDGER_PAGE_DIR, which the program a user starts takes in debug builds only.
const PROGRAM = resolve(process.env.GL_PROGRAM ?? join(__dirname, "../../build/tests/window/grainledger_window_probe"));
const RUNS = Number(process.env.GL_WINDOW_RUNS ?? 3);
const COUNT = 36;
const FRAMES = 300;

const root = mkdtempSync(join(tmpdir(), "gl-window-bench-"));
let pageDir: string;

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error("no X display: run through `npm run bench:window` (xvfb-run)");
  pageDir = join(root, "page");
  await buildBenchPage("window", pageDir, { assetsInlineLimit: 0 });
  makeSourcePhoto(join(root, "source.jpg"));
});

afterAll(() => rmSync(root, { recursive: true, force: true }));

function windowTitles(): Promise<string> {
  return new Promise((done) =>
    execFile("xwininfo", ["-root", "-tree"], { maxBuffer: 8 << 20 }, (_e, out) => done(String(out ?? ""))),
  );
}

/** Starts the program on `scenario` in `home` and answers what its page reports. */
async function inWindow(home: TempHome, scenario: object): Promise<Record<string, unknown>> {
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
  const child = spawn(PROGRAM, [], {
    env,
    stdio: ["ignore", "ignore", process.env.BENCH_TRACE ? "inherit" : "ignore"],
  });
  const ended = new Promise((r) => child.on("exit", r));
  try {
    const started = performance.now();
    while (performance.now() - started < 1_200_000) {
      const match = /"bench-result (\{.*\})": \(/.exec(await windowTitles());
      if (match) {
        const result = JSON.parse(match[1]) as Record<string, unknown>;
        if (result.error) throw new Error(`the page failed: ${String(result.error)}`);
        return result;
      }
      if (child.exitCode !== null) throw new Error(`the program ended (${child.exitCode})`);
      // The figure is timed inside the page, so a later look costs it nothing; a look is a
      // process and an X round trip, which would otherwise run beside the ExifTool runs measured.
      await new Promise((r) => setTimeout(r, 1000));
    }
    throw new Error("no result from the window");
  } finally {
    child.kill("SIGTERM");
    await ended;
  }
}

/** A home whose `exiftool` writes each argument list to `recordTo` before running the real one. */
function recordingHome(recordTo: string): TempHome {
  const home = makeTempHome();
  recordExiftool(home, recordTo);
  return home;
}

async function measureRoll(copies: boolean) {
  const photos = join(root, "roll");
  const out = copies ? join(root, "out") : undefined;
  const record = join(root, copies ? "args-copy" : "args-in-place");
  const recorder = recordingHome(record);
  await invokeCli(recorder, "enable_debug_logging");
  await inWindow(recorder, { kind: "roll", roll: rollOf(freshRoll(join(root, "source.jpg"), photos, COUNT), out) });
  const inside = timeInside(readDebugLog(recorder));
  const config = join(root, "grainledger_exiftool.config");
  const argFiles = shellArgFiles(record, config);
  recorder.remove();
  if (argFiles.length !== COUNT) throw new Error(`recorded ${argFiles.length} runs`);

  const pageRun = async () => {
    const roll = freshRoll(join(root, "source.jpg"), photos, COUNT);
    if (out) rmSync(out, { recursive: true, force: true });
    const home = makeTempHome();
    const seconds = Number((await inWindow(home, { kind: "roll", roll: rollOf(roll, out) })).seconds);
    home.remove();
    return seconds;
  };
  const shellRunOnce = () => {
    const roll = freshRoll(join(root, "source.jpg"), photos, COUNT);
    if (out) rmSync(out, { recursive: true, force: true });
    return shellRun(shellLoop(argFiles, config, roll, out));
  };
  const { page, shell } = await pairedRuns(RUNS, pageRun, shellRunOnce);
  rmSync(record, { recursive: true, force: true });
  return { page, shell, inside };
}

it(`${COUNT} JPEGs of about 10 MB from Apply to the success screen, in the window`, async () => {
  for (const copies of [false, true]) {
    const { page, shell, inside } = await measureRoll(copies);
    const what = copies ? "copied into a folder" : "tagged in place";
    const seconds = (runs: number[]) => runs.map((r) => r.toFixed(2)).join(", ");
    console.log(
      `  window roll ${what}: page ${median(page).toFixed(2)} s (runs ${seconds(page)}), ` +
        `bare exiftool loop ${median(shell).toFixed(2)} s (runs ${seconds(shell)}); ` +
        `ExifTool's own runs inside the back end ${inside.toFixed(2)} s (the recording run)`,
    );
    reportRatio(`window roll ${what}/bare exiftool loop, medians`, median(page), median(shell), "<= 1.10");
    reportPairedRatio(`window roll ${what}/bare exiftool loop, run by run`, page, shell, "<= 1.10");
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
    const result = await inWindow(home, { kind: "photos", paths });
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
