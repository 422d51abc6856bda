// What the preset manager tests share: opening a manager, storing and reading the preset files
// of the temporary home, the archive exported and imported through the dialogs, and the tools
// view's alert.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";
import { plural } from "../lib/plural";
import { invokeCli, type Server } from "./harness";
import { presetsDir } from "./homeFiles";
import { openTools } from "./roads";

/** The preset files of one kind ("camera", "film", "lens"), by file name. */
export function presetFiles(server: Server, kind: string): Record<string, string> {
  const dir = presetsDir(server.home);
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

/** The kinds of preset a manager keeps, as its export and import buttons and archives name them. */
export type ManagerKind = "cameras" | "films" | "lenses";

/** Each kind's manager tab, preset file prefix and CLI command that stores one. */
const KINDS = {
  cameras: { tab: "Cameras", file: "camera", save: "save_camera_preset" },
  films: { tab: "Films", file: "film", save: "save_film_preset" },
  lenses: { tab: "Lenses", file: "lens", save: "save_lens_preset" },
} as const;

/** The steps of the `kind` manager's tests, bound to its tab, files and archives. */
export function managerSteps(kind: ManagerKind) {
  const { tab, file, save } = KINDS[kind];
  return {
    open: (page: Page) => openManager(page, tab),
    /** The kind's preset files, by file name. */
    files: (server: Server) => presetFiles(server, file),
    /** The fields of each of the kind's preset files. */
    fields: (server: Server) => Object.values(presetFiles(server, file)).map(presetFields),
    /** Stores `preset` (id "1" unless it has one, made and changed on one fixed day) through the CLI. */
    async store(server: Server, preset: Record<string, unknown>): Promise<void> {
      const stamps = { created: "2024-01-01T00:00:00Z", modified: "2024-01-01T00:00:00Z" };
      await invokeCli(server.home, save, { preset: { id: "1", ...preset, ...stamps } });
    },
    /** Exports the manager's presets into `archive` through the save dialog: the alert says
     * `exported`, and the archive holds the manifest and the kind's presets. */
    async exportArchive(page: Page, server: Server, archive: string, exported: string): Promise<void> {
      await server.hook("dialog-answers", [archive]);
      await page.getByRole("button", { name: `Export ${kind}` }).click();
      expect(await takeAlert(page, "Success")).toBe(exported);
      expect(archiveEntries(archive)).toEqual(["manifest.json", `presets/${kind}.json`]);
    },
    /** Imports `archive` through the open dialog, up to the conflict dialog that asks about
     * `conflicts` presets; that dialog. */
    async importArchive(page: Page, server: Server, archive: string, conflicts: number): Promise<Locator> {
      await server.hook("dialog-answers", [archive]);
      await page.getByRole("button", { name: `Import ${kind}` }).click();
      const dialog = page.locator(".modal-import-conflicts");
      const summary = plural(conflicts, "conflict needs", "conflicts need");
      await dialog.getByText(`${summary} a decision.`).waitFor();
      return dialog;
    },
    /** Opens the manager, waits for the card of `held` (a preset the home already has), then
     * imports `archive` as `importArchive` does. */
    async importOver(page: Page, server: Server, archive: string, conflicts: number, held: string): Promise<Locator> {
      await openManager(page, tab);
      await card(page, held).waitFor();
      return this.importArchive(page, server, archive, conflicts);
    },
  };
}

/** Applies the conflict dialog's decisions; the alert says `outcome`. */
export async function applyImport(page: Page, dialog: Locator, outcome: string): Promise<void> {
  await dialog.getByRole("button", { name: "Apply Import" }).click();
  expect(await takeAlert(page, "Success")).toBe(outcome);
}

export async function openManager(page: Page, tab: "Cameras" | "Films" | "Lenses"): Promise<void> {
  await openTools(page, tab);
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
  return page
    .locator("[data-preset-card]")
    .filter({ has: page.locator(".preset-card-title").getByText(name, { exact: true }) });
}

/** Renames the preset being edited in the editor's header: `name` typed, then `key` pressed
 * (Escape throws the typed name away, Enter keeps it). */
export async function renamePreset(page: Page, name: string, key: "Escape" | "Enter"): Promise<void> {
  await page.getByTitle("Click to rename preset").click();
  await page.getByLabel("Preset name").fill(name);
  await page.getByLabel("Preset name").press(key);
}

/** Selects the card of `name` and presses its Delete (the question that follows is the test's). */
export async function pressDelete(page: Page, name: string): Promise<void> {
  await card(page, name).click();
  await card(page, name).getByRole("button", { name: "Delete" }).click();
}
