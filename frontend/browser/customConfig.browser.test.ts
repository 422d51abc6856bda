// The custom configuration document through the real back end: the stored text comes back
// byte for byte, and the page's own changes keep the document's key order on disk.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AnswerOf, ArgsOf, CommandName } from "../bridge/commands";
import { addCustomFilmType, getCurrentConfig, removeCustomFilmFormat } from "../presets/configStore";
import type { PresetBackend } from "../presets/backend";
import { addUserFrameSizeOption, loadFrameSizeConfig } from "../presets/frameSizeConfig";
import { CLI, makeTempHome, type TempHome } from "./harness";

/** The page's command call, answered by `grainledger-cli invoke` in the test's home. */
function cliBackend(home: TempHome): PresetBackend {
  return {
    invoke<K extends CommandName>(cmd: K, args: ArgsOf<K>): Promise<AnswerOf<K>> {
      return new Promise((done, fail) => {
        execFile(CLI, ["invoke", cmd, JSON.stringify(args)], { env: home.env }, (error, stdout, stderr) => {
          if (error) fail((stderr || stdout).trim());
          else done(JSON.parse(stdout) as AnswerOf<K>);
        });
      });
    },
  };
}

let home: TempHome;
let backend: PresetBackend;
const onDisk = () => readFileSync(join(home.dataDir, "custom_config.json"), "utf8");

beforeEach(() => {
  home = makeTempHome();
  backend = cliBackend(home);
});

afterEach(() => home.remove());

const FOREIGN =
  '{"customFilmTypes":[{"value":"Mine","label":"Mine"}],"220":{"b":1,"10":2},' +
  '"customFilmFormats":[{"value":"120","label":"120 Rollfilm","icon":"film.svg"}],' +
  '"customFrameSizeConfig":{"userCustom":{"half":[],"120":[{"value":"6x6","label":"6×6"}]},"lastModified":"old"},' +
  '"lastModified":"old","120":"ƒ/2 — end"}';

describe("custom configuration through the back end", () => {
  it.each([
    ["the page's kind of document", FOREIGN],
    ["pretty text with integer-like keys first and last", '{\n  "9": [1, 2],\n  "a": "é",\n  "10": {}\n}\n'],
    ["text that is not JSON at all", "not json {"],
  ])("save_custom_config then load_custom_config returns %s byte for byte", async (_, text) => {
    expect(await backend.invoke("save_custom_config", { config: text })).toBeNull();
    expect(await backend.invoke("load_custom_config", {})).toBe(text);
    expect(onDisk()).toBe(text);
  });

  it("answers empty text without a file, which reads as the built-in lists", async () => {
    expect(await backend.invoke("load_custom_config", {})).toBe("");
    const current = await getCurrentConfig(backend);
    expect([current.filmTypes.length, current.filmFormats.length]).toEqual([8, 6]);
  });

  it("keeps every key in its place through the page's changes", async () => {
    await backend.invoke("save_custom_config", { config: FOREIGN });
    await addCustomFilmType(backend, { value: "Ortho", label: "Ortho" });
    await removeCustomFilmFormat(backend, "120");
    const text = onDisk();
    const stamp = JSON.parse(text).lastModified as string;
    expect(stamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(text).toBe(
      FOREIGN.replace(
        '{"value":"Mine","label":"Mine"}]',
        '{"value":"Mine","label":"Mine"},{"value":"Ortho","label":"Ortho"}]',
      )
        .replace('[{"value":"120","label":"120 Rollfilm","icon":"film.svg"}]', "[]")
        .replace('"lastModified":"old","120"', `"lastModified":"${stamp}","120"`),
    );
  });

  it("rebuilds the document with four keys on a frame-size change, types in stored order", async () => {
    await backend.invoke("save_custom_config", { config: FOREIGN });
    await loadFrameSizeConfig(backend);
    await addUserFrameSizeOption(backend, "35mm", { value: "xpan", label: "XPan" });
    const text = onDisk();
    const { lastModified, customFrameSizeConfig } = JSON.parse(text) as {
      lastModified: string;
      customFrameSizeConfig: { lastModified: string };
    };
    expect(text).toBe(
      '{"customFilmTypes":[{"value":"Mine","label":"Mine"}],' +
        '"customFilmFormats":[{"value":"120","label":"120 Rollfilm","icon":"film.svg"}],' +
        '"customFrameSizeConfig":{"userCustom":{"half":[],"120":[{"value":"6x6","label":"6×6"}],"35mm":[{"value":"xpan","label":"XPan"}]},' +
        `"lastModified":"${customFrameSizeConfig.lastModified}"},"lastModified":"${lastModified}"}`,
    );
  });
});
