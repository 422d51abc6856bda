// Benchmark: 300 frames in the photo strip, "preview-ready" arriving one at a time. Figure:
// the page's main-thread time per event (scripts, rendering, style, layout, paint), from
// Chromium's own task accounting, less the same loop sending nothing. Goal: under 2 ms.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type CDPSession, type Page } from "playwright-core";
import { expect, it } from "vitest";
import { CHROMIUM, CHROMIUM_ARGS } from "../browser/chromium";
import { contentType } from "../browser/contentType";
import { buildBenchPage } from "./buildBenchPage";
import { reportFigure } from "./ratioReporter";

const COUNT = 300;
const GOAL_MS = 2;
const PARTS = ["ScriptDuration", "RecalcStyleDuration", "LayoutDuration"] as const;
let parts: Record<string, number> = {};

async function taskSeconds(cdp: CDPSession): Promise<number> {
  const { metrics } = await cdp.send("Performance.getMetrics");
  parts = Object.fromEntries(PARTS.map((name) => [name, metrics.find((m) => m.name === name)!.value]));
  return metrics.find((m) => m.name === "TaskDuration")!.value;
}

/** Script, style and layout seconds since `from`. */
const partsSince = (from: Record<string, number>) =>
  PARTS.map((name) => `${name.replace("Duration", "")} ${((parts[name] - from[name]) * 1000).toFixed(0)} ms`).join(
    ", ",
  );

const TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8.execute", "blink"];

/** The renderer main thread's time by trace event name (nested events counted in their own
 * line and their parent's), with the elements restyled and the objects laid out per event. */
function traceSummary(trace: Buffer): string {
  interface TraceEvent {
    name: string;
    ph: string;
    pid: number;
    tid: number;
    dur?: number;
    args?: { name?: string; elementCount?: number; beginData?: { dirtyObjects?: number; totalObjects?: number } };
  }
  const events = (JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  const byName = new Map<string, { ms: number; n: number }>();
  let restyled = 0;
  let laidOut = 0;
  for (const e of events) {
    if (!main || e.pid !== main.pid || e.tid !== main.tid || e.ph !== "X") continue;
    const entry = byName.get(e.name) ?? { ms: 0, n: 0 };
    entry.ms += (e.dur ?? 0) / 1000;
    entry.n += 1;
    byName.set(e.name, entry);
    if (e.name === "UpdateLayoutTree") restyled += e.args?.elementCount ?? 0;
    if (e.name === "Layout") laidOut += e.args?.beginData?.dirtyObjects ?? 0;
  }
  const lines = [...byName]
    .sort((a, b) => b[1].ms - a[1].ms)
    .slice(0, 25)
    .map(([name, { ms, n }]) => `  ${ms.toFixed(0).padStart(6)} ms ${String(n).padStart(6)}× ${name}`);
  return [
    ...lines,
    `  per event: ${(restyled / COUNT).toFixed(0)} elements restyled, ${(laidOut / COUNT).toFixed(0)} objects laid out`,
  ].join("\n");
}

/** Main-thread seconds spent over `COUNT` rounds of `round`, each waiting for a frame. */
async function rounds(page: Page, cdp: CDPSession, send: boolean): Promise<number> {
  const before = await taskSeconds(cdp);
  const partsBefore = parts;
  for (let done = 1; done <= COUNT; done++) {
    await page.evaluate(
      ([done, send]) => {
        if (send) window.stripBench.sendPreview(done);
        return new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      },
      [done, send] as const,
    );
  }
  const spent = (await taskSeconds(cdp)) - before;
  console.log(`  ${send ? "with events" : "idle loop"}: ${partsSince(partsBefore)}`);
  return spent;
}

it(`page time per preview-ready event with ${COUNT} frames`, async () => {
  const out = mkdtempSync(join(tmpdir(), "gl-strip-bench-"));
  const home = mkdtempSync(join(tmpdir(), "gl-strip-home-"));
  await buildBenchPage("strip", out);
  const server = http.createServer((req, res) => {
    const path = join(out, (req.url ?? "/").split("?")[0].replace(/^\/$/, "/index.html"));
    let body: Buffer;
    try {
      body = readFileSync(path);
    } catch {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": contentType(path) });
    res.end(body);
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const port = (server.address() as { port: number }).port;
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    env: { ...process.env, HOME: home },
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.click("#photo-selection-dropzone");
    await page.waitForFunction(() => window.stripBench.ready());
    if (process.env.BENCH_CSS) await page.addStyleTag({ content: process.env.BENCH_CSS });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    if (process.env.BENCH_PROFILE) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.start");
    }
    if (process.env.BENCH_TRACE) await browser.startTracing(page, { categories: TRACE_CATEGORIES });
    const withEvents = await rounds(page, cdp, true);
    if (process.env.BENCH_TRACE) {
      const trace = await browser.stopTracing();
      if (process.env.BENCH_TRACE.endsWith(".json")) writeFileSync(process.env.BENCH_TRACE, trace);
      console.log(traceSummary(trace));
    }
    if (process.env.BENCH_PROFILE) {
      const { profile } = await cdp.send("Profiler.stop");
      const self = new Map<string, number>();
      const dt = new Map<number, number>();
      profile.samples!.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (profile.timeDeltas![i] ?? 0)));
      for (const node of profile.nodes) {
        const key = `${node.callFrame.functionName || "(anon)"} ${node.callFrame.url.split("/").pop()}:${node.callFrame.lineNumber}`;
        self.set(key, (self.get(key) ?? 0) + (dt.get(node.id) ?? 0));
      }
      console.log(
        [...self]
          .sort((a, b) => b[1] - a[1])
          .slice(0, 15)
          .map(([k, v]) => `${(v / 1000).toFixed(0)}ms ${k}`)
          .join("\n"),
      );
    }
    const idle = await rounds(page, cdp, false);
    expect(await page.evaluate(() => window.stripBench.framesShownScrollingThrough())).toBe(COUNT);
    const perEvent = ((withEvents - idle) / COUNT) * 1000;
    console.log(`  strip: ${(withEvents * 1000).toFixed(0)} ms with events, ${(idle * 1000).toFixed(0)} ms idle loop`);
    reportFigure(`loopback strip page time per preview-ready event (${COUNT} frames)`, perEvent, "ms", `< ${GOAL_MS}`);
  } finally {
    await browser.close();
    server.close();
    rmSync(out, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  }
});
