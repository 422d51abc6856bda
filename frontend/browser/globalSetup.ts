// One Chromium for the whole browser suite: test files run side by side and connect to it,
// each with contexts of its own.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserServer } from "playwright-core";
import type { TestProject } from "vitest/node";
import { CHROMIUM, CHROMIUM_ARGS } from "./chromium";

let server: BrowserServer | undefined;
let home: string | undefined;

export async function setup(project: TestProject) {
  home = mkdtempSync(join(tmpdir(), "gl-chromium-"));
  server = await chromium.launchServer({
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    env: {
      PATH: process.env.PATH ?? "",
      HOME: home,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
    },
  });
  project.provide("browserEndpoint", server.wsEndpoint());
}

export async function teardown() {
  await server?.close();
  if (home) rmSync(home, { recursive: true, force: true });
}

declare module "vitest" {
  export interface ProvidedContext {
    browserEndpoint: string;
  }
}
