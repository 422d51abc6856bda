// One wizard step alone on a page of its own, built once per test file and served under a test
// server's address, so a step's browser tests can hand it the records the wizard would.
import react from "@vitejs/plugin-react";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Browser, BrowserContext } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { build } from "vite";
import { launchBrowser, makeTempHome, type Server, type TempHome } from "./harness";
import { contentType } from "./contentType";

const FRONTEND = resolve(__dirname, "..");

/** The script of a step page: the page's styles and the shell the app gives its screens, around
 * `harness`, the text of a `function Harness()` that may use `h`, `useState` and `roll` (the
 * records the page's address carries). `steps` names the step components it imports, each by
 * its module under wizard/; `main` is the props of the app's main element that holds the
 * harness, or null to hold it without one. */
export function stepEntry(steps: Record<string, string>, harness: string, main: string | null): string {
  const imports = Object.entries(steps).map(
    ([step, module]) => `import { ${step} } from "${FRONTEND}/wizard/${module}";`,
  );
  const inner = main === null ? "h(Harness)" : `h("main", ${main}, h(Harness))`;
  return `
import { createElement as h, useState } from "react";
import { createRoot } from "react-dom/client";
import "${FRONTEND}/styles/index.css";
import { connectPlatform } from "${FRONTEND}/bridge";
import { createDebugLogClient } from "${FRONTEND}/lib/debugLogClient";
import { createPageEvents } from "${FRONTEND}/ui/pageEvents";
import { ShellContext } from "${FRONTEND}/ui/ShellContext";
${imports.join("\n")}

const roll = JSON.parse(decodeURIComponent(location.hash.slice(1)));
const platform = connectPlatform();
const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents() };

${harness.trim()}

createRoot(document.getElementById("root")).render(
  h(ShellContext.Provider, { value: shell },
    h("div", { id: "app-root", className: "app-root", style: { height: "100vh" } }, ${inner})),
);
`;
}

/** The test file's browser and its step page, there before the file's tests (the page built by
 * `buildPage` while the browser starts from a temporary home of its own) and closed after them;
 * `onReady` gets both. */
export function stepPageForFile(
  buildPage: () => Promise<string>,
  onReady: (browser: Browser, pageDir: string) => void,
): void {
  let home: TempHome | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    home = makeTempHome();
    const [started, pageDir] = await Promise.all([launchBrowser(home), buildPage()]);
    browser = started;
    onReady(started, pageDir);
  });
  afterAll(async () => {
    await browser?.close();
    home?.remove();
  });
}

/** Builds the page whose script is `entry` under the name `name`; its folder. */
export async function buildStepPage(name: string, entry: string): Promise<string> {
  // Inside the front end, so that the page's own packages resolve, and inside this checkout's
  // own ignored output folder: node_modules may be a link into another checkout, whose pages
  // the bundler would then name by paths outside this one.
  const root = join(FRONTEND, "browser-output", "pages", name);
  const src = join(root, "src");
  rmSync(root, { recursive: true, force: true });
  mkdirSync(src, { recursive: true });
  writeFileSync(join(src, "entry.ts"), entry);
  writeFileSync(
    join(src, "index.html"),
    '<!doctype html><html><head><meta charset="utf-8"></head><body><div id="root"></div><script type="module" src="./entry.ts"></script></body></html>',
  );
  const out = join(root, "dist");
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

/** Lets `context` reach nothing beyond 127.0.0.1 and serves the built page under the server's
 * address; answers the page's address for `records`. */
export async function routeStepPage(
  context: BrowserContext,
  server: Server,
  name: string,
  pageDir: string,
  records: unknown,
): Promise<string> {
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.abort("blockedbyclient"),
  );
  const prefix = `${server.url.replace(/\/?$/, "/")}${name}-page/`;
  await context.route(
    (url) => url.href.startsWith(prefix),
    (route) => {
      const rest = new URL(route.request().url()).pathname.slice(new URL(prefix).pathname.length) || "index.html";
      const file = join(pageDir, rest);
      route.fulfill({
        status: 200,
        contentType: contentType(file),
        body: readFileSync(file),
      });
    },
  );
  return `${prefix}index.html#${encodeURIComponent(JSON.stringify(records))}`;
}
