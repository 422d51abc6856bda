// The files of a temporary home the browser tests check: the preset files and the user's
// configuration (custom_config.json), and what a test stores through the CLI before a server starts.
import { mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { expect } from "vitest";
import { invokeCli, type TempHome } from "./harness";

export const presetsDir = (home: TempHome) => join(home.dataDir, "presets");

/** The text of the preset file `name`. */
export const presetFile = (home: TempHome, name: string) => readFileSync(join(presetsDir(home), name), "utf8");

/** The names in the presets folder, sorted. */
export const presetFileNames = (home: TempHome) => readdirSync(presetsDir(home)).sort();

export const customConfigPath = (home: TempHome) => join(home.dataDir, "custom_config.json");
export const customConfigText = (home: TempHome) => readFileSync(customConfigPath(home), "utf8");
export const customConfig = (home: TempHome) => JSON.parse(customConfigText(home));

/** Puts a folder in the configuration file's place: the document can be neither read nor written. */
export function blockCustomConfig(home: TempHome): void {
  rmSync(customConfigPath(home));
  mkdirSync(customConfigPath(home));
}

/** Stores `document` as the user's configuration through the CLI, before a server starts. */
export async function saveCustomConfig(home: TempHome, document: object): Promise<void> {
  expect(await invokeCli(home, "save_custom_config", { config: JSON.stringify(document) })).toBe("null");
}

/** Stores a lens preset through the CLI: `lens` over a preset of no optional fields. */
export async function saveLens(home: TempHome, lens: Record<string, string | null>): Promise<void> {
  const preset = {
    id: "new",
    manufacturer: null,
    model: null,
    focal_max: null,
    focal_length_35mm: null,
    aperture_min: null,
    lens_serial: null,
    icon: null,
    created: "2026-01-01T00:00:00Z",
    modified: "2026-01-01T00:00:00Z",
    ...lens,
  };
  expect(await invokeCli(home, "save_lens_preset", { preset })).toContain('"id":"/');
}
