// Benchmark: a roll of 36 JPEGs of about 10 MB each, from "Apply Metadata →" to the success
// screen, through the loopback mode with the real back end and ExifTool, against a shell loop
// doing the program's work for each photo: one bare `exiftool` with the very argument list the
// back end used (read from a first, recorded run) writing the new file, then `sync` and `mv`
// over the photo, both sides' ExifTool run through one wrapper that times it (and keeps it on
// one CPU when GL_EXIFTOOL_CPU asks); pairs alternating which side runs first. Figure: page
// run / shell loop; goal ≤ 1.10, with each side's time a photo outside ExifTool beside it. The
// same roll copied into a folder is reported beside it, against a `cp` of every photo first
// and the same loop.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, it } from "vitest";
import { invokeCli, makeTempHome, readDebugLog, startServer, type Server } from "../browser/harness";
import { buildReviewPage, openReviewStep } from "../browser/reviewPage";
import {
  exiftoolTotals,
  freshRoll,
  makeSourcePhoto,
  median,
  PAIR_ORDER,
  pairedRuns,
  recordExiftool,
  reportRoll,
  rollOf,
  settleDisk,
  shellArgFiles,
  shellLoop,
  shellRun,
  timeInside,
} from "./benchRoll";
import { callDirectly, launchBenchBrowser } from "./benchBrowser";
import {
  type ExiftoolRun,
  exiftoolPlacement,
  putTimedExiftoolOnPath,
  takeExiftoolRuns,
  writeTimedExiftool,
} from "./timedExiftool";

const COUNT = 36;
const RUNS = 3;

const root = mkdtempSync(join(tmpdir(), "gl-review-bench-"));
let browser: Browser;
let pageDir: string;
const timedDir = join(root, "timed-exiftool");
let timedExiftool: string;

beforeAll(async () => {
  // The runner sets NODE_ENV to "test"; the page is measured as it ships.
  const runnerEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  pageDir = await buildReviewPage();
  process.env.NODE_ENV = runnerEnv;
  browser = await launchBenchBrowser(makeTempHome());
  makeSourcePhoto(join(root, "source.jpg"));
  const { cpu, note } = exiftoolPlacement();
  timedExiftool = writeTimedExiftool(timedDir, cpu);
  console.log(`  ${note}`);
});

afterAll(async () => {
  await browser?.close();
  rmSync(root, { recursive: true, force: true });
});

/** A server whose debug log tells how long ExifTool itself took inside the back end, running
 * the timed ExifTool; with `recordTo`, its `exiftool` writes each argument list there as an
 * ExifTool argument file first. */
async function server(recordTo?: string): Promise<Server> {
  const home = makeTempHome();
  if (recordTo) recordExiftool(home, recordTo, timedExiftool);
  else putTimedExiftoolOnPath(home, timedDir);
  await invokeCli(home, "enable_debug_logging");
  return startServer(home);
}

/** Seconds from the press of Apply to the success screen. */
async function pageRun(srv: Server, roll: object): Promise<number> {
  const { context, page } = await openReviewStep(browser, srv, pageDir, roll);
  await callDirectly(page);
  const start = performance.now();
  await page.getByRole("button", { name: "Apply Metadata →" }).click();
  await page.locator("#review-success-container").waitFor({ timeout: 600_000 });
  const seconds = (performance.now() - start) / 1000;
  await context.close();
  return seconds;
}

async function measure(copies: boolean) {
  const photos = join(root, "roll");
  const out = copies ? join(root, "out") : undefined;
  const record = join(root, copies ? "args-copy" : "args-in-place");
  // The recorded run gives the argument lists of the shell loop.
  const recorder = await server(record);
  await pageRun(recorder, rollOf(freshRoll(join(root, "source.jpg"), photos, COUNT), out));
  const config = join(root, "grainledger_exiftool.config");
  const argFiles = shellArgFiles(record, config);
  await recorder.stop();
  if (argFiles.length !== COUNT) throw new Error(`recorded ${argFiles.length} runs`);

  const srv = await server();
  // What the page's runs spend beyond ExifTool's own runs, run by run.
  const inside: number[] = [];
  const pageExiftool: ExiftoolRun[] = [];
  const shellExiftool: ExiftoolRun[] = [];
  const pageOnce = async () => {
    const roll = freshRoll(join(root, "source.jpg"), photos, COUNT);
    if (out) rmSync(out, { recursive: true, force: true });
    settleDisk();
    const logged = readDebugLog(srv.home).length;
    takeExiftoolRuns(timedDir);
    const seconds = await pageRun(srv, rollOf(roll, out));
    pageExiftool.push(exiftoolTotals(takeExiftoolRuns(timedDir), COUNT, "the back end"));
    inside.push(timeInside(readDebugLog(srv.home).slice(logged)));
    return seconds;
  };
  const shellOnce = () => {
    const roll = freshRoll(join(root, "source.jpg"), photos, COUNT);
    if (out) rmSync(out, { recursive: true, force: true });
    settleDisk();
    takeExiftoolRuns(timedDir);
    const seconds = shellRun(shellLoop(argFiles, config, roll, out, timedExiftool));
    shellExiftool.push(exiftoolTotals(takeExiftoolRuns(timedDir), COUNT, "the shell loop"));
    return seconds;
  };
  const { page, shell } = await pairedRuns(RUNS, pageOnce, shellOnce);
  await srv.stop();
  return { page, shell, inside, pageExiftool, shellExiftool };
}

it(`${COUNT} JPEGs of about 10 MB from Apply to the success screen`, async () => {
  for (const copies of [false, true]) {
    const { page, shell, inside, pageExiftool, shellExiftool } = await measure(copies);
    const what = copies ? "copied into a folder" : "tagged in place";
    const seconds = (runs: number[]) => runs.map((r) => r.toFixed(2)).join(", ");
    console.log(
      `  loopback roll ${what}, ${RUNS} pairs (${PAIR_ORDER}): page ${median(page).toFixed(2)} s (runs ${seconds(page)}), ` +
        `shell loop ${median(shell).toFixed(2)} s (runs ${seconds(shell)}); ` +
        `ExifTool's own runs inside the back end ${median(inside).toFixed(2)} s (runs ${seconds(inside)})`,
    );
    reportRoll(
      `loopback roll ${what}`,
      COUNT,
      { seconds: page, exiftool: pageExiftool },
      { seconds: shell, exiftool: shellExiftool },
    );
  }
});
