// Benchmark: the per-frame lens page with a roll of 300 real JPEGs (mixed aspect ratios),
// served by `grainledger-cli serve --test-hooks` and shown in Debian's Chromium. Prints the
// time to lay out and paint the 300 frames again after the right pane changes width, and the
// time from a click on a frame (a lens selected) to the next paint: p50, p95 and the worst.
// Run: npx vite-node wizard/lenses/filmstrip/filmstripPage.bench.ts   (after building grainledger-cli)
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type Page } from "playwright-core";
import { CHROMIUM, CHROMIUM_ARGS } from "../../../browser/chromium";
import { homeEnv } from "../../../testing/homeEnv";

const FRAMES = 300;
const CLICKS = 40;
const RESIZES = 10;
const CLI = resolve(process.env.GL_CLI ?? join(__dirname, "../../../../build/grainledger-cli"));
const SIZES = ["60x40", "40x60", "50x50", "70x55", "120x30"];

const root = mkdtempSync(join(tmpdir(), "gl-bench-"));
const env: NodeJS.ProcessEnv = {
  ...homeEnv(root),
  TZ: "UTC",
  GRAINLEDGER_ACCOUNT_API_BASE: "http://127.0.0.1:9/api/account",
  GRAINLEDGER_SYNC_API_BASE: "http://127.0.0.1:9/api/account/sync",
  GRAINLEDGER_UPDATE_CHECK_URL: "http://127.0.0.1:9/api/updates/check",
  GRAINLEDGER_EXIFTOOL_RELEASE_URL: "http://127.0.0.1:9/release",
  GRAINLEDGER_WEB_FONT_ORIGIN: "http://127.0.0.1:9",
};

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const report = (what: string, times: number[]) => {
  const sorted = [...times].sort((a, b) => a - b);
  console.log(
    `${what}: p50 ${percentile(sorted, 50).toFixed(1)} ms, p95 ${percentile(sorted, 95).toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms`,
  );
};

async function hook(url: string, route: string, body: unknown) {
  const base = new URL(url);
  await fetch(`${base.origin}/${base.pathname.split("/")[1]}/test/${route}`, {
    method: "POST",
    body: JSON.stringify(body),
  });
}

/** Milliseconds from `act` to the first frame painted after it. */
function timeToPaint(page: Page, act: string): Promise<number> {
  return page.evaluate(
    (code) =>
      new Promise<number>((done) => {
        const start = performance.now();
        new Function(code)();
        requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
      }),
    act,
  );
}

async function main() {
  const folder = join(root, "roll");
  mkdirSync(folder, { recursive: true });
  const photos = Array.from({ length: FRAMES }, (_, i) => {
    const path = join(folder, `frame ${String(i + 1).padStart(3, "0")}.jpg`);
    execFileSync("convert", ["-size", SIZES[i % SIZES.length], "xc:gray", path]);
    return path;
  });

  const server = spawn(CLI, ["serve", "--test-hooks"], { env, stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise<string>((done) => {
    let out = "";
    server.stdout!.on("data", (chunk) => {
      out += chunk;
      const line = out.split("\n").find((l) => l.startsWith("http://"));
      if (line) done(line.trim());
    });
  });
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  try {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.route(
      (u) => u.hostname !== "127.0.0.1",
      (route) => route.abort(),
    );
    await page.goto(url);
    await hook(url, "dialog-answers", [photos]);
    await page.click("#photo-selection-dropzone");
    await page.click("#photo-selection-continue-button");
    await page.click("#method-button-manual");
    await page.fill("#film-manufacturer-input", "Kodak");
    await page.fill("#film-name-input", "Portra");
    await page.fill("#film-iso-input", "400");
    await page.locator(".film-format-option").first().click();
    await page.click("#film-continue-button");
    await page.fill("#camera-manufacturer-input", "Nikon");
    await page.fill("#camera-model-input", "F3");
    await page.click("#camera-continue-button");
    await page.click("#lenses-mode-multiple-button");
    await page.locator(".preview-progress--done").waitFor({ timeout: 120_000 });
    await page.waitForFunction((n) => document.querySelectorAll(".filmstrip-frame__image").length === n, FRAMES);

    const resizes: number[] = [];
    for (let i = 0; i < RESIZES; i += 1) {
      const basis = i % 2 === 0 ? "420px" : "320px";
      resizes.push(
        await timeToPaint(page, `document.getElementById("filmstrip-left-pane").style.flexBasis = "${basis}"`),
      );
      await page.waitForTimeout(100);
    }

    await page.click("#filmstrip-add-lens-button");
    await page.locator("#filmstrip-add-lens-form").getByLabel("Manufacturer", { exact: true }).fill("Canon");
    await page.locator("#filmstrip-add-lens-form").getByLabel("Focal length", { exact: true }).fill("50");
    await page.locator("#filmstrip-add-lens-form").getByLabel("Widest aperture", { exact: true }).fill("1.8");
    await page.click("#filmstrip-add-update-lens-submit");
    const clicks: number[] = [];
    for (let i = 0; i < CLICKS; i += 1) {
      const index = (i * 7) % FRAMES;
      clicks.push(await timeToPaint(page, `document.querySelector('[data-frame-index="${index}"]').click()`));
    }
    console.log(`per-frame page, ${FRAMES} frames:`);
    report(`  layout and paint after a pane width change (${RESIZES} changes)`, resizes);
    report(`  click on a frame to the next paint (${CLICKS} clicks)`, clicks);
  } finally {
    await browser.close();
    server.kill("SIGTERM");
    rmSync(root, { recursive: true, force: true });
  }
}

void main();
