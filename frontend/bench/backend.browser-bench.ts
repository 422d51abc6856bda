// Benchmarks against the real back end through the loopback mode:
// - a scan-date pass over 300 photos (as the page runs it after a sort), against 300 bare
//   get_file_stats calls in one `grainledger-cli batch`;
// - the debug logs viewer opening a 20 MB debug.log: from the click to the text painted.
// Figures only; nothing here asserts a time.
import { spawn } from "node:child_process";
import { appendFileSync, copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { CLI, eventually, invokeCli, launchBrowser, makeTempHome, openPage, readDebugLog, startServer, type TempHome } from "../browser/harness";

const PHOTOS = 300;
let browserHome: TempHome;
let browser: Browser;

beforeAll(async () => {
  browserHome = makeTempHome();
  browser = await launchBrowser(browserHome);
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

function runBatch(home: TempHome, lines: string[]): Promise<number> {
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

it(`scan-date pass over ${PHOTOS} photos against one batch of bare get_file_stats`, async () => {
  const home = makeTempHome();
  await invokeCli(home, "enable_debug_logging");
  const roll = join(home.root, "roll");
  mkdirSync(roll, { recursive: true });
  const first = join(roll, "frame-000.jpg");
  execFileSync("convert", ["-size", "60x40", "xc:gray", first]);
  const paths = [first];
  for (let i = 1; i < PHOTOS; i++) {
    const path = join(roll, `frame-${String(i).padStart(3, "0")}.jpg`);
    copyFileSync(first, path);
    paths.push(path);
  }
  const server = await startServer(home);
  try {
    const { page, context } = await openPage(browser, server);
    await server.hook("dialog-answers", [paths]);
    await page.click("#photo-selection-dropzone");
    await page.locator(".preview-progress").getByText("Previews ready").waitFor({ timeout: 300_000 });
    const collected = `Collected scan dates for ${PHOTOS} photos`;
    await eventually("the first pass", () => readDebugLog(home).includes(collected), 120_000);

    const passes: number[] = [];
    for (const mode of ["Filename (Z-A)", "Filename (A-Z)", "Filename (Z-A)"]) {
      const before = readDebugLog(home).split("\n").length;
      await page.click("#photo-selection-sort-button");
      await page.getByRole("option", { name: mode, exact: true }).click();
      const lines = await eventually(
        "the pass",
        () => {
          const now = readDebugLog(home).split("\n").slice(before - 1);
          return now.some((l) => l.includes(collected)) ? now : null;
        },
        120_000,
      );
      const start = lines!.find((l) => l.includes(`Loading scan dates for ${PHOTOS} photos`))!;
      const end = lines!.find((l) => l.includes(collected))!;
      passes.push(stamp(end) - stamp(start));
    }
    await context.close();

    const stats = paths.map((path) => JSON.stringify({ cmd: "get_file_stats", args: { path } }));
    const batches: number[] = [];
    const empties: number[] = [];
    for (let i = 0; i < 3; i++) {
      batches.push(await runBatch(home, stats));
      empties.push(await runBatch(home, []));
    }
    const best = (xs: number[]) => Math.min(...xs);
    console.log(
      `scan dates: page pass over ${PHOTOS} photos ${best(passes)} ms (runs ${passes.join(", ")} ms; ` +
        `one get_file_stats after the other, each with its log line); ` +
        `batch of ${PHOTOS} get_file_stats ${best(batches).toFixed(0)} ms, of which ${best(empties).toFixed(0)} ms ` +
        `is the tool starting with no calls; ratio ${(best(passes) / (best(batches) - best(empties))).toFixed(1)}x the batch's calls`,
    );
    expect(passes).toHaveLength(3);
  } finally {
    await server.stop();
  }
});

it("the debug logs viewer opening a 20 MB debug.log", async () => {
  const home = makeTempHome();
  await invokeCli(home, "enable_debug_logging");
  const line = "[2026-01-01 00:00:00.000 UTC] [INFO] [Bench] a line of the kind the log is made of, ".padEnd(119, "x") + "\n";
  const count = Math.ceil((20 * 1024 * 1024) / line.length);
  const chunk = line.repeat(10_000);
  for (let written = 0; written < count; written += 10_000) {
    appendFileSync(join(home.dataDir, "logs", "debug.log"), chunk);
  }
  const server = await startServer(home);
  try {
    const { page, context } = await openPage(browser, server);
    await page.locator("#app-diagnostics-button").waitFor({ timeout: 60_000 });
    const size = readDebugLog(home).length;
    const runs: number[] = [];
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const metric = async () =>
      Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const parts: string[] = [];
    for (let i = 0; i < 3; i++) {
      const before = await metric();
      const shown = await page.evaluate(async (size) => {
        const button = document.getElementById("app-diagnostics-button")!;
        const started = performance.now();
        button.click();
        for (;;) {
          await new Promise((r) => requestAnimationFrame(r));
          const view = document.getElementById("debug-logs-modal-text");
          if (view && (view.textContent?.length ?? 0) >= size - 1024 * 1024) break;
        }
        // The frame that paints the text.
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const took = performance.now() - started;
        (document.querySelector(".debug-logs-modal-close") as HTMLButtonElement).click();
        return took;
      }, size);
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
      `debug viewer: ${(size / 1024 / 1024).toFixed(1)} MB log shown ${Math.min(...runs).toFixed(0)} ms after the click ` +
        `(runs ${runs.map((r) => r.toFixed(0)).join(", ")} ms; main thread ms: ${parts.join(" | ")})`,
    );
    await context.close();
  } finally {
    await server.stop();
  }
});
