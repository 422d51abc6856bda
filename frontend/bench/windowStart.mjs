/* global process, console, performance */
// Benchmark: the program's window under Xvfb, from start to the photo step painted, against
// the same window showing an empty page. "Painted" is the first screen grab that shows the
// page's violet (the photo step's import area; the empty page is that colour throughout).
// Run: xvfb-run -a -s "-screen 0 1440x900x24" node bench/windowStart.mjs [runs]
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

// The program as the window tests start it: the same start-up, and the page of
// GRAINLEDGER_PAGE_DIR, which the program a user starts takes in debug builds only.
const PROGRAM = resolve(
  process.env.GL_PROGRAM ?? join(import.meta.dirname, "../../build/tests/window/grainledger_window_probe"),
);
const RUNS = Number(process.argv[2] ?? 5);
const VIOLET = [0x7d, 0x7a, 0xc9];
const ENOUGH = 2000; // pixels of the colour: more than any cursor or stray border
const DEAD = "http://127.0.0.1:9";

function grab() {
  return new Promise((done, fail) =>
    execFile(
      "import",
      ["-window", "root", "-depth", "8", "rgb:-"],
      { encoding: "buffer", maxBuffer: 64 << 20 },
      (error, out) => (error ? fail(error) : done(out)),
    ),
  );
}

function violetPixels(rgb) {
  let n = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) {
    if (rgb[i] === VIOLET[0] && rgb[i + 1] === VIOLET[1] && rgb[i + 2] === VIOLET[2]) n++;
  }
  return n;
}

async function once(pageDir) {
  const root = mkdtempSync(join(tmpdir(), "gl-window-bench-"));
  const env = {
    PATH: process.env.PATH,
    DISPLAY: process.env.DISPLAY,
    ...(process.env.XAUTHORITY ? { XAUTHORITY: process.env.XAUTHORITY } : {}),
    HOME: root,
    XDG_DATA_HOME: join(root, "data"),
    XDG_CACHE_HOME: join(root, "cache"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_STATE_HOME: join(root, "state"),
    XDG_RUNTIME_DIR: join(root, "run"),
    LANG: "C.UTF-8",
    GRAINLEDGER_ACCOUNT_API_BASE: `${DEAD}/api/account`,
    GRAINLEDGER_SYNC_API_BASE: `${DEAD}/api/account/sync`,
    GRAINLEDGER_UPDATE_CHECK_URL: `${DEAD}/api/updates/check`,
    GRAINLEDGER_DOWNLOADS_PAGE_URL: `${DEAD}/download`,
    GRAINLEDGER_PLUGIN_DOWNLOAD_URL: `${DEAD}/downloads/GrainLedger_LR_Plugin.zip`,
    GRAINLEDGER_EXIFTOOL_RELEASE_URL: `${DEAD}/release`,
    GRAINLEDGER_WEBSITE_URL: DEAD,
    GRAINLEDGER_WEB_FONT_ORIGIN: DEAD,
    ...(pageDir ? { GRAINLEDGER_PAGE_DIR: pageDir } : {}),
    // Extra variables for the web view, "NAME=value;…", to compare its rendering paths.
    ...Object.fromEntries(
      (process.env.BENCH_ENV ?? "")
        .split(";")
        .filter(Boolean)
        .map((kv) => kv.split("=")),
    ),
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  const started = performance.now();
  const child = spawn(PROGRAM, [], {
    env,
    stdio: ["ignore", "ignore", process.env.BENCH_TRACE ? "inherit" : "ignore"],
  });
  const ended = new Promise((r) => child.on("exit", r));
  let painted = null;
  try {
    while (performance.now() - started < 30_000) {
      const seen = violetPixels(await grab());
      if (process.env.BENCH_TRACE) console.log(Math.round(performance.now() - started), seen);
      if (seen >= ENOUGH) {
        painted = performance.now() - started;
        break;
      }
    }
  } finally {
    child.kill("SIGTERM");
    await ended;
    // The web view's helper processes may still be writing their caches for a moment.
    rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
  return painted;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const emptyDir = mkdtempSync(join(tmpdir(), "gl-empty-page-"));
writeFileSync(
  join(emptyDir, "index.html"),
  '<!doctype html><html><body style="margin:0;background:#7d7ac9"></body></html>',
);
const grabCost = [];
for (let i = 0; i < 3; i++) {
  const t = performance.now();
  await grab();
  grabCost.push(performance.now() - t);
}
const results = { empty: [], page: [] };
// Extra pages to compare, "name=folder,…", for finding what the start costs.
const extra = (process.env.BENCH_PAGES ?? "")
  .split(",")
  .filter(Boolean)
  .map((s) => s.split("="));
for (const [name] of extra) results[name] = [];
for (let i = 0; i < RUNS; i++) {
  results.empty.push(await once(emptyDir));
  results.page.push(await once(null));
  for (const [name, dir] of extra) results[name].push(await once(dir));
}
rmSync(emptyDir, { recursive: true, force: true });
const show = (xs) => xs.map((x) => (x === null ? "never" : x.toFixed(0))).join(", ");
console.log(
  `window start: photo step painted ${median(results.page).toFixed(0)} ms (runs ${show(results.page)}); ` +
    `empty page ${median(results.empty).toFixed(0)} ms (runs ${show(results.empty)}); ` +
    `one screen grab ${median(grabCost).toFixed(0)} ms (the resolution)`,
);
for (const [name] of extra)
  console.log(`  ${name}: ${median(results[name])?.toFixed(0)} ms (runs ${show(results[name])})`);
