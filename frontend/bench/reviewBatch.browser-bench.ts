// Benchmark: a roll of 36 JPEGs of about 10 MB each, from "Apply Metadata →" to the success
// screen, through the loopback mode with the real back end and ExifTool, against a shell loop
// running one bare `exiftool` per photo with the very argument lists the back end used (read
// from a first, recorded run). Figure: page run / shell loop; goal ≤ 1.10. The same roll
// copied into a folder is reported beside it, against `cp` plus `exiftool` per photo.
import { execFileSync, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, it } from "vitest";
import { invokeCli, launchBrowser, makeTempHome, readDebugLog, startServer, type Server } from "../browser/harness";
import { buildReviewPage, openReviewStep } from "../browser/reviewPage";

const COUNT = 36;
const RUNS = 3;
const GOAL = 1.1;

const root = mkdtempSync(join(tmpdir(), "gl-review-bench-"));
let browser: Browser;
let pageDir: string;

beforeAll(async () => {
  // The runner sets NODE_ENV to "test"; the page is measured as it ships.
  const runnerEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  pageDir = await buildReviewPage();
  process.env.NODE_ENV = runnerEnv;
  browser = await launchBrowser(makeTempHome());
  execFileSync("convert", ["-size", "5000x3300", "xc:gray", "+noise", "Gaussian", "-quality", "95", join(root, "source.jpg")]);
});

afterAll(async () => {
  await browser?.close();
  rmSync(root, { recursive: true, force: true });
});

/** A fresh roll of COUNT copies of the source photo in `folder`. */
function freshRoll(folder: string): string[] {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  return Array.from({ length: COUNT }, (_, i) => {
    const path = join(folder, `frame ${String(i + 1).padStart(2, "0")}.jpg`);
    copyFileSync(join(root, "source.jpg"), path);
    return path;
  });
}

/** A server; with `recordTo`, its `exiftool` writes each argument list there as an ExifTool
 * argument file before running the real one. */
async function server(recordTo?: string): Promise<Server> {
  const home = makeTempHome();
  if (recordTo) {
    const bin = join(home.root, "bin");
    mkdirSync(bin);
    mkdirSync(recordTo, { recursive: true });
    writeFileSync(
      join(bin, "exiftool"),
      `#!/bin/sh\nn=$(ls "${recordTo}" | wc -l)\nfor a in "$@"; do printf '%s\\n' "$a"; done > "${recordTo}/$(printf %03d "$n").args"\nexec /usr/bin/exiftool "$@"\n`,
    );
    chmodSync(join(bin, "exiftool"), 0o755);
    home.env.PATH = `${bin}:${home.env.PATH}`;
    // The recorded run also tells how long ExifTool itself took inside the back end.
    await invokeCli(home, "enable_debug_logging");
  }
  return startServer(home);
}

const lens = {
  name: "Nikkor", lensName: "", manufacturer: "Nikon", model: "", focalMin: "", focalMax: "", focalLength: "50",
  focalLengthMin: "", focalLengthMax: "", apertureMax: "", apertureMin: "", maxAperture: "1.8", lensSerial: "",
};

function rollOf(photos: string[], out?: string) {
  return {
    photos,
    scanDates: {},
    filmData: { manufacturer: "Kodak", film_name: "Portra 400", iso: "400", format: "35mm", film_stock_type: "Colour Negative (C-41)" },
    cameraData: { manufacturer: "Nikon", model: "F3", serial: "1234567", camera_type: "35mm", supported_frame_sizes: [] },
    lensData: { mode: "single", singleLens: lens, availableLenses: [], lensAssignments: {} },
    destinationSettings: {
      destinationType: out ? "copy" : "overwrite",
      ...(out ? { destinationPath: out } : {}),
      filenamePattern: [{ type: "tag", value: "COUNTER" }],
      counterPadding: 3,
      dateFormat: "YYYY-MM-DD",
      useCustomDate: false,
      customDateFormat: "",
      replaceDashes: false,
      dateValue: "custom_date",
      customDateValue: "2025-10-17",
      useExistingFilenames: true,
    },
  };
}

/** Seconds from the press of Apply to the success screen. */
async function pageRun(srv: Server, roll: object): Promise<number> {
  const { context, page } = await openReviewStep(browser, srv, pageDir, roll);
  const start = performance.now();
  await page.getByRole("button", { name: "Apply Metadata →" }).click();
  await page.locator("#review-success-container").waitFor({ timeout: 600_000 });
  const seconds = (performance.now() - start) / 1000;
  await context.close();
  return seconds;
}

function shellRun(script: string): number {
  const start = performance.now();
  const done = spawnSync("sh", ["-c", script], { stdio: "ignore" });
  if (done.status !== 0) throw new Error(`shell loop failed: ${done.status}`);
  return (performance.now() - start) / 1000;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(copies: boolean) {
  const photos = join(root, "roll");
  const out = copies ? join(root, "out") : undefined;
  const record = join(root, copies ? "args-copy" : "args-in-place");
  // The recorded run gives the argument lists of the shell loop.
  const recorder = await server(record);
  await pageRun(recorder, rollOf(freshRoll(photos), out));
  const inside = [...readDebugLog(recorder.home).matchAll(/Photo 1 processed took (\d+)ms/g)].reduce((sum, m) => sum + Number(m[1]), 0);
  // ExifTool takes "-config" only as its very first argument, never from an argument file:
  // the namespace file is kept and named on the command line.
  const config = join(root, "grainledger_exiftool.config");
  const argFiles = readdirSync(record).sort().map((name) => {
    const file = join(record, name);
    const lines = readFileSync(file, "utf8").split("\n");
    if (lines[0] === "-config") {
      copyFileSync(lines[1], config);
      writeFileSync(file, lines.slice(2).join("\n"));
    }
    return file;
  });
  await recorder.stop();
  if (argFiles.length !== COUNT) throw new Error(`recorded ${argFiles.length} runs`);

  const srv = await server();
  const page: number[] = [];
  const shell: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const roll = freshRoll(photos);
    if (out) rmSync(out, { recursive: true, force: true });
    page.push(await pageRun(srv, rollOf(roll, out)));
    freshRoll(photos);
    if (out) rmSync(out, { recursive: true, force: true });
    const lines = argFiles.map((file, i) => {
      const tag = `/usr/bin/exiftool -config '${config}' -@ '${file}' >/dev/null`;
      return out ? `mkdir -p '${out}' && cp '${roll[i]}' '${out}/' && ${tag}` : tag;
    });
    shell.push(shellRun(lines.join("\n")));
  }
  await srv.stop();
  return { page: median(page), shell: median(shell), inside: inside / 1000 };
}

it(`${COUNT} JPEGs of about 10 MB from Apply to the success screen`, async () => {
  for (const copies of [false, true]) {
    const { page, shell, inside } = await measure(copies);
    const ratio = page / shell;
    const what = copies ? "copied into a folder" : "tagged in place";
    console.log(
      `  ${what}: page ${page.toFixed(2)} s, shell loop ${shell.toFixed(2)} s, ratio ${ratio.toFixed(3)}` +
        (copies ? "" : ` (goal ≤ ${GOAL.toFixed(2)}: ${ratio <= GOAL ? "met" : "NOT met"})`) +
        `; ExifTool's own runs inside the back end ${inside.toFixed(2)} s`,
    );
  }
});
