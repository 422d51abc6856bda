// Benchmarks against the real back end through the loopback mode:
// - a scan-date pass over 300 photos (as the page runs it after a sort), against 300 bare
//   get_file_stats calls in one `grainledger-cli batch`;
// - the debug logs viewer opening a 20 MB debug.log: from the click to the text painted.
// Figures only; nothing here asserts a time.
import { appendFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { copiesOf, runBatch } from "./benchRoll";
import { callDirectly, launchBenchBrowser } from "./benchBrowser";
import { reportFigure, reportRatio } from "./ratioReporter";
import {
  eventually,
  invokeCli,
  makeTempHome,
  openPage,
  readDebugLog,
  startServer,
  type TempHome,
} from "../browser/harness";

const PHOTOS = 300;
const LAST_FILLER_LINE = "[2026-01-01 00:00:00.000 UTC] [INFO] [Bench] the filler's last line";
let browserHome: TempHome;
let browser: Browser;

beforeAll(async () => {
  browserHome = makeTempHome();
  browser = await launchBenchBrowser(browserHome);
});

afterAll(async () => {
  await browser?.close();
  browserHome?.remove();
});

/** Milliseconds between the log lines' own time stamps ("[YYYY-MM-DD HH:MM:SS.mmm UTC]"). */
function stamp(line: string): number {
  const match = /^\[(\d{4}-\d\d-\d\d) (\d\d:\d\d:\d\d\.\d{3}) UTC\]/.exec(line);
  if (!match) throw new Error(`no time stamp in ${line}`);
  return Date.parse(`${match[1]}T${match[2]}Z`);
}

it(`scan-date pass over ${PHOTOS} photos against one batch of bare get_file_stats`, async () => {
  const home = makeTempHome();
  await invokeCli(home, "enable_debug_logging");
  const roll = join(home.root, "roll");
  mkdirSync(roll, { recursive: true });
  const first = join(roll, "frame-000.jpg");
  execFileSync("convert", ["-size", "60x40", "xc:gray", first]);
  const paths = copiesOf(first, PHOTOS);
  const server = await startServer(home);
  try {
    // The pass each drop starts, which Continue waits for, in a page of its own each time: a
    // sort reads no day again, nor does a later drop of the same showing.
    const collected = `Collected scan dates for ${PHOTOS} photos`;
    const passes: number[] = [];
    for (let run = 0; run < 3; run++) {
      const before = readDebugLog(home).split("\n").length;
      const { page, context } = await openPage(browser, server);
      await callDirectly(page);
      await server.hook("dialog-answers", [paths]);
      await page.click("#photo-selection-dropzone");
      const lines = await eventually(
        "the pass",
        () => {
          const now = readDebugLog(home)
            .split("\n")
            .slice(before - 1);
          return now.some((l) => l.includes(collected)) ? now : null;
        },
        300_000,
      );
      const start = lines!.find((l) => l.includes(`Loading scan dates for ${PHOTOS} photos`))!;
      const end = lines!.find((l) => l.includes(collected))!;
      passes.push(stamp(end) - stamp(start));
      await page.locator(".preview-progress").getByText("Previews ready").waitFor({ timeout: 300_000 });
      await context.close();
    }

    const stats = paths.map((path) => JSON.stringify({ cmd: "get_file_stats", args: { path } }));
    const batches: number[] = [];
    for (let i = 0; i < 3; i++) batches.push(await runBatch(home, stats));
    const best = (xs: number[]) => Math.min(...xs);
    console.log(
      `  scan dates: page pass over ${PHOTOS} photos ${best(passes)} ms (runs ${passes.join(", ")} ms; ` +
        `one get_file_stats after the other, each with its log line); ` +
        `batch of ${PHOTOS} get_file_stats ${best(batches).toFixed(0)} ms as measured, the tool's start included`,
    );
    reportRatio(
      `loopback scan-date pass (${PHOTOS} photos)/one batch of ${PHOTOS} get_file_stats`,
      best(passes),
      best(batches),
      "report",
    );
    expect(passes).toHaveLength(3);
  } finally {
    await server.stop();
  }
});

it("the debug logs viewer opening a 20 MB debug.log", async () => {
  const home = makeTempHome();
  await invokeCli(home, "enable_debug_logging");
  const line =
    "[2026-01-01 00:00:00.000 UTC] [INFO] [Bench] a line of the kind the log is made of, ".padEnd(119, "x") + "\n";
  const count = Math.ceil((20 * 1024 * 1024) / line.length);
  const chunk = line.repeat(10_000);
  for (let written = 0; written < count; written += 10_000) {
    appendFileSync(join(home.dataDir, "logs", "debug.log"), chunk);
  }
  appendFileSync(join(home.dataDir, "logs", "debug.log"), `${LAST_FILLER_LINE}\n`);
  const server = await startServer(home);
  try {
    const { page, context } = await openPage(browser, server);
    await page.locator("#app-diagnostics-button").waitFor({ timeout: 60_000 });
    const log = readDebugLog(home);
    const size = log.length;
    const runs: number[] = [];
    // The page's own start-up read of the log comes as one 20 MB message of the loopback's
    // event stream, which takes the browser seconds to take in; the viewer is measured once
    // the page has it, as a user who opens the viewer a little after the start meets it.
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    const startUpRead = new Promise<number>((done) => {
      const started = performance.now();
      cdp.on("Network.eventSourceMessageReceived", (event) => {
        if (event.data.length > size / 2) done(performance.now() - started);
      });
    });
    await page.reload();
    await page.locator("#app-diagnostics-button").waitFor({ timeout: 60_000 });
    console.log(
      `  debug viewer: the start-up read reached the page ${(await startUpRead).toFixed(0)} ms after a reload`,
    );
    await page.waitForTimeout(500);
    await cdp.send("Performance.enable");
    const metric = async () =>
      Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const parts: string[] = [];
    for (let i = 0; i < 3; i++) {
      const before = await metric();
      const shown = await page.evaluate(async () => {
        const button = document.getElementById("app-diagnostics-button")!;
        const started = performance.now();
        button.click();
        // The viewer opens at the log's start: its first block of text laid out.
        for (;;) {
          await new Promise((r) => requestAnimationFrame(r));
          const first = document.getElementById("debug-logs-modal-text")?.querySelector("pre");
          if (first?.textContent) break;
        }
        // The frame that paints the text.
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const took = performance.now() - started;
        (document.querySelector(".debug-logs-modal-close") as HTMLButtonElement).click();
        return took;
      });
      runs.push(shown);
      const after = await metric();
      parts.push(
        ["ScriptDuration", "RecalcStyleDuration", "LayoutDuration", "TaskDuration"]
          .map((k) => `${k.replace("Duration", "")} ${((after[k] - before[k]) * 1000).toFixed(0)}`)
          .join(" "),
      );
      await page.waitForTimeout(300);
    }
    console.log(
      `  debug viewer: ${(size / 1024 / 1024).toFixed(1)} MB log, opens ${runs.map((r) => r.toFixed(0)).join(", ")} ms ` +
        `(main thread ms: ${parts.join(" | ")})`,
    );
    reportFigure(
      `loopback debug viewer first open of a ${(size / 1024 / 1024).toFixed(0)} MB log`,
      runs[0],
      "ms",
      "< 500",
    );
    await context.close();
  } finally {
    await server.stop();
  }
});
