// The review step alone on a page of its own under a test server's address, with the records
// of a roll as the wizard hands them over; for the review step's browser tests and benchmark.
import react from "@vitejs/plugin-react";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import type { Server } from "./harness";

const FRONTEND = resolve(__dirname, "..");
// Inside the front end, so that the page's own packages resolve; ignored by git.
const PAGE_DIR = join(FRONTEND, "node_modules", ".gl-review-page");

const ENTRY = `
import { createElement as h, useState } from "react";
import { createRoot } from "react-dom/client";
import "${FRONTEND}/styles/index.css";
import { connectPlatform } from "${FRONTEND}/bridge";
import { createDebugLogClient } from "${FRONTEND}/shell/debugLogClient";
import { createPageEvents } from "${FRONTEND}/shell/pageEvents";
import { ShellContext } from "${FRONTEND}/shell/ShellContext";
import { ReviewStep } from "${FRONTEND}/wizard/review/ReviewStep";

const roll = JSON.parse(decodeURIComponent(location.hash.slice(1)));
const platform = connectPlatform();
const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents() };

function Harness() {
  const [left, setLeft] = useState(null);
  if (left) return h("div", { id: "left-step" }, left);
  return h(ReviewStep, {
    ...roll,
    onBack: () => setLeft("back"),
    onComplete: () => setLeft("finished"),
    transitionDirection: "forward",
    animateBottomNav: false,
  });
}

createRoot(document.getElementById("root")).render(
  h(ShellContext.Provider, { value: shell },
    h("div", { id: "app-root", className: "app-root", style: { height: "100vh" } },
      h("main", { id: "app-main-content" }, h(Harness)))),
);
`;

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

/** Builds the page once; its folder. */
export async function buildReviewPage(): Promise<string> {
  const src = join(PAGE_DIR, "src");
  rmSync(PAGE_DIR, { recursive: true, force: true });
  mkdirSync(src, { recursive: true });
  writeFileSync(join(src, "entry.ts"), ENTRY);
  writeFileSync(
    join(src, "index.html"),
    '<!doctype html><html><head><meta charset="utf-8"></head><body><div id="root"></div><script type="module" src="./entry.ts"></script></body></html>',
  );
  const out = join(PAGE_DIR, "dist");
  await build({
    configFile: false,
    root: src,
    base: "./",
    logLevel: "silent",
    plugins: [react()],
    build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0, rollupOptions: { input: join(src, "index.html") } },
  });
  return out;
}

export interface PageOptions {
  /** The page's clock stands still at this time. */
  fixedTime?: Date;
  viewport?: { width: number; height: number };
}

/** A fresh context (its own storage, nothing beyond 127.0.0.1) showing the step for `roll`. */
export async function openReviewStep(
  browser: Browser,
  server: Server,
  pageDir: string,
  roll: object,
  options: PageOptions = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ locale: "en-GB", timezoneId: "UTC", viewport: options.viewport ?? { width: 1280, height: 860 } });
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.abort("blockedbyclient"),
  );
  const prefix = `${server.url.replace(/\/?$/, "/")}review-page/`;
  await context.route(
    (url) => url.href.startsWith(prefix),
    (route) => {
      const rest = new URL(route.request().url()).pathname.slice(new URL(prefix).pathname.length) || "index.html";
      const file = join(pageDir, rest);
      route.fulfill({ status: 200, contentType: TYPES[extname(file)] ?? "application/octet-stream", body: readFileSync(file) });
    },
  );
  const page = await context.newPage();
  if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
  await page.goto(`${prefix}index.html#${encodeURIComponent(JSON.stringify(roll))}`);
  await page.locator("#review-step-root").waitFor();
  return { context, page };
}
