// What the preset manager tests share: opening a manager, reading the preset files of the
// temporary home, the archive entries, and the tools view's alert.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expect } from "vitest";
import type { Server } from "./harness";

export function presetsDir(server: Server): string {
  return join(server.home.dataDir, "presets");
}

/** The preset files of one kind ("camera", "film", "lens"), by file name. */
export function presetFiles(server: Server, kind: string): Record<string, string> {
  const dir = presetsDir(server);
  if (!existsSync(dir)) return {};
  const files: Record<string, string> = {};
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (name.startsWith(`${kind}_`) && name.endsWith(".txt") && statSync(path).isFile()) {
      files[name] = readFileSync(path, "utf8");
    }
  }
  return files;
}

/** "Key: value" lines of a preset file. */
export function presetFields(text: string): Record<string, string> {
  const fields: Record<string, string> = {};
  for (const line of text.split("\n")) {
    const at = line.indexOf(": ");
    if (at > 0) fields[line.slice(0, at)] = line.slice(at + 2);
  }
  return fields;
}

export function archiveEntries(path: string): string[] {
  return execFileSync("unzip", ["-Z1", path], { encoding: "utf8" }).trim().split("\n").sort();
}

export function archiveJson(path: string, entry: string): unknown {
  return JSON.parse(execFileSync("unzip", ["-p", path, entry], { encoding: "utf8" }));
}

export async function openManager(page: Page, tab: "Cameras" | "Films" | "Lenses"): Promise<void> {
  await page.click("#progress-tools-button");
  await page.getByRole("tab", { name: tab }).click();
  await page.locator(".manage-section").waitFor();
}

/** The alert's text; then closes it. */
export async function takeAlert(page: Page, title?: string): Promise<string> {
  const alert = page.locator(".modal-alert");
  await alert.waitFor();
  if (title) expect(await alert.locator(".modal-title").innerText()).toBe(title);
  const text = await alert.locator(".modal-message").innerText();
  await alert.getByRole("button", { name: "OK" }).click();
  await alert.waitFor({ state: "detached" });
  return text;
}

export function card(page: Page, name: string) {
  return page.locator("[data-preset-card]").filter({ has: page.locator(".preset-card-title").getByText(name, { exact: true }) });
}
