// Starts `grainledger-cli serve --test-hooks` in a temporary home and drives Debian's Chromium
// at it through playwright-core. Nothing here reaches beyond 127.0.0.1.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, inject, onTestFinished } from "vitest";
import { homeEnv } from "../testing/homeEnv";
import { CHROMIUM, CHROMIUM_ARGS } from "./chromium";

export { CHROMIUM };

export const CLI = resolve(process.env.GL_CLI ?? join(__dirname, "../../build/grainledger-cli"));

/** A port on which nothing listens, for every service address the back end knows. */
const DEAD_SERVICE = "http://127.0.0.1:9";

export interface TempHome {
  root: string;
  env: NodeJS.ProcessEnv;
  dataDir: string;
  remove(): void;
}

export function makeTempHome(): TempHome {
  const root = mkdtempSync(join(tmpdir(), "gl-browser-"));
  const env: NodeJS.ProcessEnv = {
    ...homeEnv(root),
    TZ: "UTC",
    GRAINLEDGER_ACCOUNT_API_BASE: `${DEAD_SERVICE}/api/account`,
    GRAINLEDGER_SYNC_API_BASE: `${DEAD_SERVICE}/api/account/sync`,
    GRAINLEDGER_UPDATE_CHECK_URL: `${DEAD_SERVICE}/api/updates/check`,
    GRAINLEDGER_DOWNLOADS_PAGE_URL: `${DEAD_SERVICE}/download`,
    GRAINLEDGER_PLUGIN_DOWNLOAD_URL: `${DEAD_SERVICE}/downloads/GrainLedger_LR_Plugin.zip`,
    GRAINLEDGER_EXIFTOOL_RELEASE_URL: `${DEAD_SERVICE}/release`,
    GRAINLEDGER_WEBSITE_URL: DEAD_SERVICE,
    GRAINLEDGER_WEB_FONT_ORIGIN: DEAD_SERVICE,
    // A page built elsewhere (a second checkout) served by this checkout's back end.
    ...(process.env.GRAINLEDGER_PAGE_DIR ? { GRAINLEDGER_PAGE_DIR: process.env.GRAINLEDGER_PAGE_DIR } : {}),
  };
  return {
    root,
    env,
    dataDir: join(root, "data", "GrainLedger"),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

/** Runs one command through the CLI in `home`; its answer line. */
export function invokeCli(home: TempHome, name: string, args: object = {}): Promise<string> {
  return new Promise((done, fail) => {
    const child = spawn(CLI, ["invoke", name, JSON.stringify(args)], { env: home.env });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    child.on("error", fail);
    child.on("close", () => done(out.trim()));
  });
}

export interface Server {
  url: string;
  port: number;
  token: string;
  home: TempHome;
  stop(): Promise<void>;
  /** POSTs JSON to a test-hook route of the server. */
  hook(route: string, body: unknown): Promise<number>;
  /** GETs a test-hook record. */
  record<T>(route: string): Promise<T>;
}

export async function startServer(home: TempHome = makeTempHome()): Promise<Server> {
  const child: ChildProcess = spawn(CLI, ["serve", "--test-hooks"], {
    env: home.env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr!.on("data", (chunk) => (stderr += chunk));
  const url = await new Promise<string>((done, fail) => {
    let out = "";
    const timer = setTimeout(() => fail(new Error(`serve printed no address: ${stderr}`)), 15_000);
    child.stdout!.on("data", (chunk) => {
      out += chunk;
      const line = out.split("\n").find((l) => l.startsWith("http://"));
      if (line) {
        clearTimeout(timer);
        done(line.trim());
      }
    });
    child.on("exit", (code) => fail(new Error(`serve ended (${code}): ${stderr}`)));
  });
  const parsed = new URL(url);
  const token = parsed.pathname.split("/")[1];
  const port = Number(parsed.port);
  const exited = new Promise<void>((done) => child.on("exit", () => done()));
  return {
    url,
    port,
    token,
    home,
    async stop() {
      child.kill("SIGTERM");
      await exited;
      home.remove();
    },
    async hook(route, body) {
      const response = await request({
        port,
        path: `/${token}/test/${route}`,
        method: "POST",
        body: JSON.stringify(body),
      });
      return response.status;
    },
    async record<T>(route: string) {
      const response = await request({ port, path: `/${token}/test/${route}` });
      return JSON.parse(response.body) as T;
    },
  };
}

/** Starts a server as `startServer` does; it is stopped, and its home removed, when the
 * running test ends. */
export async function startTestServer(home?: TempHome): Promise<Server> {
  const server = await startServer(home);
  onTestFinished(() => server.stop());
  return server;
}

export interface RawRequest {
  port: number;
  path: string;
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

/** One plain HTTP request with exactly the headers given (Host defaults to 127.0.0.1:port). */
export function request({ port, path, method = "GET", headers = {}, body }: RawRequest): Promise<{
  status: number;
  headers: http.IncomingHttpHeaders;
  body: string;
}> {
  return new Promise((done, fail) => {
    const req = http.request(
      { host: "127.0.0.1", port, path, method, headers: { Host: `127.0.0.1:${port}`, ...headers } },
      (res) => {
        let text = "";
        res.on("data", (chunk) => (text += chunk));
        res.on("end", () => done({ status: res.statusCode ?? 0, headers: res.headers, body: text }));
      },
    );
    req.on("error", fail);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

/** The suite's shared Chromium (started once by the global set-up), or a browser of this
 * file's own when the set-up did not run. Closing it only disconnects from a shared one. */
export async function launchBrowser(home: TempHome): Promise<Browser> {
  const endpoint = inject("browserEndpoint");
  if (endpoint) return chromium.connect(endpoint);
  return chromium.launch({ executablePath: CHROMIUM, headless: true, env: { ...home.env }, args: CHROMIUM_ARGS });
}

/** The test file's browser, connected before its tests from a temporary home of its own and
 * closed after them; `onReady` gets it once it is there. */
export function browserForFile(onReady: (browser: Browser) => void): void {
  let home: TempHome | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    home = makeTempHome();
    browser = await launchBrowser(home);
    onReady(browser);
  });
  afterAll(async () => {
    await browser?.close();
    home?.remove();
  });
}

/** A page opened at a server, with what the page printed to its console. */
export interface OpenedPage {
  context: BrowserContext;
  page: Page;
  consoleLines: string[];
}

export interface PageOptions {
  timezoneId?: string;
}

/** What a browser test file uses: its browser (there once the file's tests run), and pages on
 * servers that are stopped, their homes removed, when the running test ends. */
export interface BrowserSuite {
  readonly browser: Browser;
  /** A server in `home` (a fresh one by default), as `startTestServer`. */
  serve(home?: TempHome): Promise<Server>;
  /** A page (as `openPage`) at `server`. */
  page(server: Server, options?: PageOptions): Promise<OpenedPage>;
  /** A server (as `serve`) and a page at it. */
  open(home?: TempHome, options?: PageOptions): Promise<OpenedPage & { server: Server }>;
}

/** Declares the file's browser (as `browserForFile`); what its tests use. */
export function browserSuite(): BrowserSuite {
  let browser: Browser | undefined;
  browserForFile((b) => (browser = b));
  const suite: BrowserSuite = {
    get browser() {
      if (!browser) throw new Error("the file's browser is not there before its tests run");
      return browser;
    },
    serve: startTestServer,
    async page(server, options) {
      const opened = await openPage(suite.browser, server, options);
      // A test that fails half-way leaves no page polling its stopped server for the tests after it.
      onTestFinished(() => opened.context.close());
      return opened;
    },
    async open(home, options) {
      const server = await suite.serve(home);
      return { server, ...(await suite.page(server, options)) };
    },
  };
  return suite;
}

/** A fresh context (its own storage) whose requests may only go to the server itself; its
 * clock in `timezoneId`. */
export async function openPage(
  browser: Browser,
  server: Server,
  { timezoneId = "UTC" }: PageOptions = {},
): Promise<OpenedPage> {
  const context = await browser.newContext({ locale: "en-US", timezoneId, viewport: { width: 1280, height: 860 } });
  // Playwright's 30 s for a wait or an action is too short on a loaded two-core machine, where
  // thirty previews alone can take that long; a page that really hangs still fails the test.
  context.setDefaultTimeout(60_000);
  // The web font and anything else off this machine are blocked.
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.abort("blockedbyclient"),
  );
  const page = await context.newPage();
  const consoleLines: string[] = [];
  page.on("console", (message) => consoleLines.push(message.text()));
  await page.goto(server.url);
  return { context, page, consoleLines };
}

export function readDebugLog(home: TempHome): string {
  try {
    return readFileSync(join(home.dataDir, "logs", "debug.log"), "utf8");
  } catch {
    return "";
  }
}

/** Waits until `check` holds, polling; fails with `what` after `ms`. */
export async function eventually<T>(what: string, check: () => T | Promise<T>, ms = 30_000): Promise<T> {
  const end = Date.now() + ms;
  let last: unknown;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ""}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The window sizes every screen is looked at in: the window's minimum and a large screen. */
export const SCREENSHOT_SIZES = [
  { width: 900, height: 700 },
  { width: 1440, height: 900 },
] as const;

export const SCREENSHOT_DIR = resolve(__dirname, "../browser-output/screenshots");

/** Saves `name` at each of the sizes into browser-output/screenshots, for a person to look
 * at, then restores the page's size. */
export async function screenshots(page: Page, name: string): Promise<string[]> {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const before = page.viewportSize();
  const files: string[] = [];
  for (const size of SCREENSHOT_SIZES) {
    await page.setViewportSize(size);
    // Two frames: the resize's layout, then whatever it set off.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const file = join(SCREENSHOT_DIR, `${name}-${size.width}x${size.height}.png`);
    await page.screenshot({ path: file });
    files.push(file);
  }
  if (before) await page.setViewportSize(before);
  return files;
}
