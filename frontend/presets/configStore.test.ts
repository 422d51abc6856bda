import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  addCustomFilmFormat,
  addCustomFilmType,
  getCurrentConfig,
  loadCustomConfig,
  removeCustomFilmFormat,
  removeCustomFilmType,
  resetCustomConfig,
  updateCustomFilmFormat,
  updateCustomFilmType,
} from "./configStore";
import { DEFAULT_FILM_FORMATS, DEFAULT_FILM_TYPES, DEFAULT_FRAME_SIZES } from "./filmConstants";
import { memoryBackend } from "./memoryBackend";
import type { CommandName } from "../bridge/commands";
import { errorText } from "../bridge/platform";
import { presetBackend, type PresetBackend } from "./backend";
import { saveFrameSizeConfig } from "./frameSizeConfig";

const NOW = "2026-03-04T05:06:07.089Z";
const EMPTY = `{"customFilmTypes":[],"customFilmFormats":[],"customFrameSizeConfig":{"userCustom":{},"lastModified":"${NOW}"},"lastModified":"${NOW}"}`;

// A document another writer left: unknown keys before, between and after the known ones,
// integer-like keys (which plain objects would move first), nested objects with them too.
const FOREIGN =
  '{"zeta":1,"customFilmTypes":[{"value":"Mine","label":"Mine"},{"value":"Mine","label":"Twice"}],' +
  '"220":{"b":1,"10":[true,null]},"customFilmFormats":[{"value":"half","label":"Half","icon":"film.svg"}],' +
  '"customFrameSizeConfig":{"userCustom":{"half":[{"value":"a","label":"A"}],"120":[{"value":"6x6","label":"6×6"}]},"lastModified":"old"},' +
  '"lastModified":"old","120":"end"}';

let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(NOW));
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const errorLines = () => errors.mock.calls.map((call: unknown[]) => String(call[0]));

describe("reading the document", () => {
  it.each([
    ["an absent file", ""],
    ["the text null", "null"],
  ])("%s is no document", async (_, text) => {
    expect(await loadCustomConfig(memoryBackend(text))).toBeNull();
    expect(errorLines()).toEqual([]);
  });

  it("gives the built-in lists and an empty userCustom when there is no file", async () => {
    const current = await getCurrentConfig(memoryBackend());
    expect(current.filmTypes).toHaveLength(8);
    expect(current.filmFormats).toHaveLength(6);
    expect(current.frameSizeConfig).toEqual({ defaults: DEFAULT_FRAME_SIZES, userCustom: {}, lastModified: NOW });
    expect(current.frameSizeConfig.defaults).not.toBe(DEFAULT_FRAME_SIZES);
    expect(current.lastModified).toBe(NOW);
  });

  it("appends the document's lists to the built-in ones, repeats included", async () => {
    const current = await getCurrentConfig(memoryBackend(FOREIGN));
    expect(current.filmTypes.slice(8)).toEqual([
      { value: "Mine", label: "Mine" },
      { value: "Mine", label: "Twice" },
    ]);
    expect(current.filmFormats.slice(0, 6)).toEqual(DEFAULT_FILM_FORMATS);
    expect(current.filmFormats[6]).toEqual({ value: "half", label: "Half", icon: "film.svg" });
    expect(Object.keys(current.frameSizeConfig.userCustom).sort()).toEqual(["120", "half"]);
    expect(current.frameSizeConfig.lastModified).toBe("old");
    expect(current.lastModified).toBe("old");
  });

  it("leaves lastModified out when the document has none", async () => {
    const current = await getCurrentConfig(memoryBackend('{"customFilmTypes":[],"customFilmFormats":[]}'));
    expect("lastModified" in current).toBe(false);
    expect(current.frameSizeConfig.lastModified).toBe(NOW);
  });

  it.each([
    ["a list", "[]", "getCurrentConfig: Error occurred:"],
    ["a number", "1", "getCurrentConfig: Error occurred:"],
    ["an empty object", "{}", "getCurrentConfig: Error occurred:"],
    ["no film formats", '{"customFilmTypes":[]}', "getCurrentConfig: Error occurred:"],
    ["a text for a list", '{"customFilmTypes":"abc","customFilmFormats":[]}', "getCurrentConfig: Error occurred:"],
    ["text that is not JSON", "{oops", "Failed to load custom config:"],
    ["a truncated text", '{"customFilmTypes":[', "Failed to load custom config:"],
  ])("falls back to the built-in lists for %s", async (_, text, line) => {
    const current = await getCurrentConfig(memoryBackend(text));
    expect(current.filmTypes).toEqual(DEFAULT_FILM_TYPES);
    expect(current.filmFormats).toEqual(DEFAULT_FILM_FORMATS);
    expect(current.frameSizeConfig.userCustom).toEqual({});
    expect(errorLines()).toEqual([line]);
  });

  it("falls back when the back end cannot read the file", async () => {
    const backend = memoryBackend(EMPTY);
    backend.failing.load_custom_config = "Failed to read config file: Permission denied";
    expect((await getCurrentConfig(backend)).filmTypes).toEqual(DEFAULT_FILM_TYPES);
    expect(errors).toHaveBeenCalledWith(
      "Failed to load custom config:",
      "Failed to read config file: Permission denied",
    );
  });
});

describe("the stored text after each change", () => {
  it("creates the document for a first film type", async () => {
    const backend = memoryBackend();
    // The caller's key order does not leak into the stored record.
    await addCustomFilmType(backend, { label: "Ilford Delta", value: "Ilford Delta" });
    expect(backend.writes).toEqual([
      `{"customFilmTypes":[{"value":"Ilford Delta","label":"Ilford Delta"}],"customFilmFormats":[],"customFrameSizeConfig":{"userCustom":{},"lastModified":"${NOW}"},"lastModified":"${NOW}"}`,
    ]);
  });

  const swapTypes = (list: string) =>
    FOREIGN.replace('[{"value":"Mine","label":"Mine"},{"value":"Mine","label":"Twice"}]', list).replace(
      '"lastModified":"old","120"',
      `"lastModified":"${NOW}","120"`,
    );
  const swapFormats = (list: string) =>
    FOREIGN.replace('[{"value":"half","label":"Half","icon":"film.svg"}]', list).replace(
      '"lastModified":"old","120"',
      `"lastModified":"${NOW}","120"`,
    );

  it.each([
    [
      "add a film type",
      () => (b: Parameters<typeof addCustomFilmType>[0]) =>
        addCustomFilmType(b, { value: "Ortho 80", label: "Ortho 80" }),
      swapTypes(
        '[{"value":"Mine","label":"Mine"},{"value":"Mine","label":"Twice"},{"value":"Ortho 80","label":"Ortho 80"}]',
      ),
    ],
    [
      "remove a film type (every entry of the value)",
      () => (b: Parameters<typeof addCustomFilmType>[0]) => removeCustomFilmType(b, "Mine"),
      swapTypes("[]"),
    ],
    [
      "remove a film type that is not there",
      () => (b: Parameters<typeof addCustomFilmType>[0]) => removeCustomFilmType(b, "mine"),
      swapTypes('[{"value":"Mine","label":"Mine"},{"value":"Mine","label":"Twice"}]'),
    ],
    [
      "update the first film type of the value",
      () => (b: Parameters<typeof addCustomFilmType>[0]) =>
        updateCustomFilmType(b, "Mine", { value: "Ours", label: "Ours!" }),
      swapTypes('[{"value":"Ours","label":"Ours!"},{"value":"Mine","label":"Twice"}]'),
    ],
    [
      "add a film format",
      () => (b: Parameters<typeof addCustomFilmType>[0]) =>
        addCustomFilmFormat(b, { icon: "film.svg", label: "XPan", value: "xpan" }),
      swapFormats(
        '[{"value":"half","label":"Half","icon":"film.svg"},{"value":"xpan","label":"XPan","icon":"film.svg"}]',
      ),
    ],
    [
      "update a film format",
      () => (b: Parameters<typeof addCustomFilmType>[0]) =>
        updateCustomFilmFormat(b, "half", { value: "half_frame", label: "Half Frame", icon: "films/aps.svg" }),
      swapFormats('[{"value":"half_frame","label":"Half Frame","icon":"films/aps.svg"}]'),
    ],
    [
      "remove a film format",
      () => (b: Parameters<typeof addCustomFilmType>[0]) => removeCustomFilmFormat(b, "half"),
      swapFormats("[]"),
    ],
  ])("%s: one list and lastModified change, every other key keeps its place", async (_, make, expected) => {
    const backend = memoryBackend(FOREIGN);
    await make()(backend);
    expect(backend.writes).toEqual([expected]);
  });

  it("puts a lastModified the document lacked last", async () => {
    const backend = memoryBackend('{"customFilmTypes":[],"9":0,"customFilmFormats":[]}');
    await addCustomFilmType(backend, { value: "A", label: "A" });
    expect(backend.text).toBe(
      `{"customFilmTypes":[{"value":"A","label":"A"}],"9":0,"customFilmFormats":[],"lastModified":"${NOW}"}`,
    );
  });

  it("writes the empty document on reset, whatever was stored", async () => {
    const backend = memoryBackend(FOREIGN);
    await resetCustomConfig(backend);
    expect(backend.writes).toEqual([EMPTY]);
  });

  it("accepts a built-in type's words in another case", async () => {
    const backend = memoryBackend();
    await addCustomFilmType(backend, { value: "infrared b&w", label: "infrared b&w" });
    expect(backend.writes).toHaveLength(1);
  });
});

describe("refused changes write nothing", () => {
  const typeOps = {
    add: (b: ReturnType<typeof memoryBackend>, value: string) => addCustomFilmType(b, { value, label: value }),
    remove: (b: ReturnType<typeof memoryBackend>, value: string) => removeCustomFilmType(b, value),
    update: (b: ReturnType<typeof memoryBackend>, value: string) =>
      updateCustomFilmType(b, value, { value: "N", label: "N" }),
    addFormat: (b: ReturnType<typeof memoryBackend>, value: string) =>
      addCustomFilmFormat(b, { value, label: value, icon: "film.svg" }),
    removeFormat: (b: ReturnType<typeof memoryBackend>, value: string) => removeCustomFilmFormat(b, value),
    updateFormat: (b: ReturnType<typeof memoryBackend>, value: string) =>
      updateCustomFilmFormat(b, value, { value: "n", label: "N", icon: "film.svg" }),
  };

  it.each([
    ["add", "Infrared B&W", "Film type already exists", ""],
    ["add", "Mine", "Film type already exists", FOREIGN],
    // A custom entry of a built-in value, left by another writer, is still not removable.
    [
      "remove",
      "Orthochromatic B&W",
      "Cannot remove default film type",
      '{"customFilmTypes":[{"value":"Orthochromatic B&W","label":"x"}],"customFilmFormats":[]}',
    ],
    ["remove", "Mine", "No custom film types to remove", ""],
    ["remove", "Mine", "No custom film types to remove", "{not json"],
    ["update", "Infrared B&W", "Cannot update default film type", FOREIGN],
    ["update", "Mine", "No custom film types to update", ""],
    ["update", "Mine ", "Film type not found", FOREIGN],
    ["addFormat", "aps", "Film format already exists", ""],
    ["addFormat", "half", "Film format already exists", FOREIGN],
    ["removeFormat", "110", "Cannot remove default film format", FOREIGN],
    ["removeFormat", "half", "No custom film formats to remove", ""],
    ["updateFormat", "35mm", "Cannot update default film format", FOREIGN],
    ["updateFormat", "half", "No custom film formats to update", ""],
    ["updateFormat", "HALF", "Film format not found", FOREIGN],
    ["add", "New", "The custom configuration has no customFilmTypes list", "[]"],
    ["add", "New", "The custom configuration has no customFilmTypes list", "{}"],
    ["add", "New", "The custom configuration has no customFilmTypes list", "1"],
    ["removeFormat", "half", "The custom configuration has no customFilmFormats list", '{"customFilmTypes":[]}'],
    // A stored text that cannot be read is never replaced by a fresh document.
    ["add", "New", "Expected a key at position 1 of the JSON text", "{not json"],
  ] as const)("%s %j fails with %j", async (op, value, message, text) => {
    const backend = memoryBackend(text);
    await expect(typeOps[op](backend, value)).rejects.toThrow(message);
    expect(backend.writes).toEqual([]);
  });

  it("passes a failed write's text on, after logging it", async () => {
    const backend = memoryBackend();
    backend.failing.save_custom_config = "Failed to write config file: No space left on device";
    await expect(addCustomFilmType(backend, { value: "A", label: "A" })).rejects.toBe(
      "Failed to write config file: No space left on device",
    );
    expect(errors).toHaveBeenCalledWith(
      "Failed to save custom config:",
      "Failed to write config file: No space left on device",
    );
  });

  it("refuses an add while the back end cannot read the stored file", async () => {
    const backend = memoryBackend(FOREIGN);
    backend.failing.load_custom_config = "Failed to read config file: Permission denied";
    await expect(addCustomFilmType(backend, { value: "A", label: "A" })).rejects.toBe(
      "Failed to read config file: Permission denied",
    );
    expect(backend.writes).toEqual([]);
  });
});

describe("a failure with the debug log's reporter at hand", () => {
  // The reporter writes the console line itself; the store must not write it a second time.
  it.each<[string, string, CommandName, (b: PresetBackend) => Promise<unknown>, [string, string, string][]]>([
    [
      "an unreadable file",
      EMPTY,
      "load_custom_config",
      (b) => getCurrentConfig(b),
      [["ConfigStore", "Failed to load custom config:", "Permission denied"]],
    ],
    [
      "a broken document",
      "[]",
      "save_custom_config",
      (b) => getCurrentConfig(b),
      [["ConfigStore", "getCurrentConfig: Error occurred:", "The custom configuration has no customFilmTypes list"]],
    ],
    [
      "a failed write",
      EMPTY,
      "save_custom_config",
      (b) => addCustomFilmType(b, { value: "A", label: "A" }).catch(() => {}),
      [["ConfigStore", "Failed to save custom config:", "Permission denied"]],
    ],
    [
      "a frame sizes write",
      EMPTY,
      "save_custom_config",
      (b) => saveFrameSizeConfig(b, { userCustom: {}, lastModified: NOW }).catch(() => {}),
      [
        ["ConfigStore", "Failed to save custom config:", "Permission denied"],
        ["FrameSizeConfig", "Failed to save frame size config:", "Permission denied"],
      ],
    ],
  ])("goes to the reporter for %s", async (_, text, failing, step, reported) => {
    const backend = memoryBackend(text);
    backend.failing[failing] = "Permission denied";
    const log = { reportError: vi.fn() };
    await step(presetBackend(backend, log));
    expect(log.reportError.mock.calls.map(([c, t, e]) => [c, t, errorText(e)])).toEqual(reported);
    expect(errors).not.toHaveBeenCalled();
  });
});
