// One wizard step alone on a page of its own, built once per test file and served under a test
// server's address, so a step's browser tests can hand it the records the wizard would.
import react from "@vitejs/plugin-react";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { build } from "vite";
import type { Server } from "./harness";

const FRONTEND = resolve(__dirname, "..");

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

/** Builds the page whose script is `entry` under the name `name`; its folder. */
export async function buildStepPage(name: string, entry: string): Promise<string> {
  // Inside the front end, so that the page's own packages resolve; ignored by git.
  const root = join(FRONTEND, "node_modules", `.gl-${name}-page`);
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
      route.fulfill({ status: 200, contentType: TYPES[extname(file)] ?? "application/octet-stream", body: readFileSync(file) });
    },
  );
  return `${prefix}index.html#${encodeURIComponent(JSON.stringify(records))}`;
}
