import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryBackend, type MemoryBackend } from "./memoryBackend";

type Module = typeof import("./frameSizeConfig");
let m: Module;

const NOW = "2026-03-04T05:06:07.089Z";

beforeEach(async () => {
  // The cache lives for the page: each test starts on a fresh page.
  vi.resetModules();
  m = await import("./frameSizeConfig");
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(NOW));
  vi.spyOn(console, "debug").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const doc = (userCustom: string, extra = "") =>
  `{"customFilmTypes":[{"value":"T","label":"T"}],${extra}"customFilmFormats":[{"value":"120","label":"120","icon":"film.svg"}],` +
  `"customFrameSizeConfig":{"userCustom":${userCustom},"lastModified":"old"},"lastModified":"old"}`;

const written = (userCustom: string) =>
  `{"customFilmTypes":[{"value":"T","label":"T"}],"customFilmFormats":[{"value":"120","label":"120","icon":"film.svg"}],` +
  `"customFrameSizeConfig":{"userCustom":${userCustom},"lastModified":"${NOW}"},"lastModified":"${NOW}"}`;

describe("loading", () => {
  it("starts with no cache and builds one from the document", async () => {
    expect(m.frameSizeCache).toBeNull();
    const backend = memoryBackend(doc('{"120":[{"value":"6x6","label":"6×6"}]}'));
    const cache = await m.loadFrameSizeConfig(backend);
    expect(m.frameSizeCache).toBe(cache);
    expect(cache.userCustom).toEqual({ "120": [{ value: "6x6", label: "6×6" }] });
    expect(cache.lastModified).toBe("old");
  });

  it.each([
    ["no file", ""],
    ["no frame sizes", '{"customFilmTypes":[],"customFilmFormats":[]}'],
    ["text that is not JSON", "{"],
    ["a list", "[]"],
  ])("falls back to no user sizes for %s", async (_, text) => {
    const cache = await m.loadFrameSizeConfig(memoryBackend(text));
    expect(cache).toEqual({ defaults: expect.any(Object), userCustom: {}, lastModified: NOW });
  });
});

describe("options of a camera type", () => {
  it.each([
    [
      "35mm",
      [
        ["24x36", "Full Frame"],
        ["18x24", "Half Frame"],
        ["xpan", "XPAN"],
        ["xpan", "XPAN again"],
      ],
    ],
    ["half_frame", []],
    ["120", [["6x6", "Square"]]],
  ])("%s: built-in first, then the user's that repeat no built-in value", async (type, expected) => {
    const backend = memoryBackend(
      doc(
        '{"35mm":[{"value":"24x36","label":"Mine"},{"value":"xpan","label":"XPAN"},{"value":"xpan","label":"XPAN again"}],"120":[{"value":"6x6","label":"Square"}]}',
      ),
    );
    const options = await m.getFrameSizeOptions(backend, type);
    expect(options.map((o) => [o.value, o.label])).toEqual(expected);
  });
});

describe("changes and the stored text", () => {
  type Step = (backend: MemoryBackend) => Promise<void>;

  it.each<[string, string, Step, string]>([
    [
      "an add creates the type's list, last among the types",
      '{"medium_format":[{"value":"6x5","label":"6×5"}]}',
      (b) => m.addUserFrameSizeOption(b, "35mm", { value: "XPAN", label: "XPAN" }),
      '{"medium_format":[{"value":"6x5","label":"6×5"}],"35mm":[{"value":"XPAN","label":"XPAN"}]}',
    ],
    [
      "an add under an integer-like type keeps the stored order",
      '{"medium_format":[],"120":[{"value":"a","label":"A"}]}',
      (b) => m.addUserFrameSizeOption(b, "220", { value: "6x6", label: "6×6" }),
      '{"medium_format":[],"120":[{"value":"a","label":"A"}],"220":[{"value":"6x6","label":"6×6"}]}',
    ],
    [
      "a remove of the last size drops the type",
      '{"half":[{"value":"a","label":"A"},{"value":"a","label":"A2"}],"120":[{"value":"b","label":"B"}]}',
      (b) => m.removeUserFrameSizeOption(b, "half", "a"),
      '{"120":[{"value":"b","label":"B"}]}',
    ],
    [
      "a remove of a value not there still rewrites with a new time",
      '{"120":[{"value":"b","label":"B"}]}',
      (b) => m.removeUserFrameSizeOption(b, "120", "B"),
      '{"120":[{"value":"b","label":"B"}]}',
    ],
    [
      "an update replaces the first size of the value in its place",
      '{"120":[{"value":"b","label":"B"},{"value":"c","label":"C"},{"value":"b","label":"B2"}]}',
      (b) => m.updateUserFrameSizeOption(b, "120", "b", { value: "c", label: "New" }),
      '{"120":[{"value":"c","label":"New"},{"value":"c","label":"C"},{"value":"b","label":"B2"}]}',
    ],
  ])("%s", async (_, before, step, after) => {
    const backend = memoryBackend(doc(before));
    await m.loadFrameSizeConfig(backend);
    await step(backend);
    expect(backend.writes).toEqual([written(after)]);
    expect(m.frameSizeCache?.lastModified).toBe(NOW);
  });

  it("drops keys the page does not know, keeping film types and formats", async () => {
    const backend = memoryBackend(doc("{}", '"mystery":{"9":1},'));
    await m.addUserFrameSizeOption(backend, "35mm", { value: "XPAN", label: "XPAN" });
    expect(backend.text).toBe(written('{"35mm":[{"value":"XPAN","label":"XPAN"}]}'));
  });

  it("writes empty film lists when there was no document", async () => {
    const backend = memoryBackend();
    await m.addUserFrameSizeOption(backend, "35mm", { value: "XPAN", label: "XPAN" });
    expect(backend.text).toBe(
      `{"customFilmTypes":[],"customFilmFormats":[],"customFrameSizeConfig":{"userCustom":{"35mm":[{"value":"XPAN","label":"XPAN"}]},"lastModified":"${NOW}"},"lastModified":"${NOW}"}`,
    );
    expect(await m.getFrameSizeOptions(backend, "35mm")).toEqual([
      { value: "24x36", label: "Full Frame" },
      { value: "18x24", label: "Half Frame" },
      { value: "XPAN", label: "XPAN" },
    ]);
  });

  it.each<[string, Step, string]>([
    [
      "a built-in value",
      (b) => m.addUserFrameSizeOption(b, "medium_format", { value: "6x6", label: "x" }),
      "This frame size already exists in the default options",
    ],
    [
      "a value added before",
      (b) => m.addUserFrameSizeOption(b, "120", { value: "b", label: "x" }),
      "This frame size already exists in your custom options",
    ],
    [
      "an update of a missing value",
      (b) => m.updateUserFrameSizeOption(b, "120", "B", { value: "z", label: "z" }),
      "Frame size option not found",
    ],
  ])("refuses %s without writing", async (_, step, message) => {
    const backend = memoryBackend(doc('{"120":[{"value":"b","label":"B"}]}'));
    await expect(step(backend)).rejects.toThrow(message);
    expect(backend.writes).toEqual([]);
  });

  it.each<[string, Step]>([
    [
      "an update under a type without user sizes",
      (b) => m.updateUserFrameSizeOption(b, "35mm", "b", { value: "z", label: "z" }),
    ],
    ["a remove under a type without user sizes", (b) => m.removeUserFrameSizeOption(b, "35mm", "b")],
  ])("does nothing for %s", async (_, step) => {
    const backend = memoryBackend(doc('{"120":[{"value":"b","label":"B"}]}'));
    await step(backend);
    expect(backend.writes).toEqual([]);
  });

  it("accepts a built-in value under a type of the user's own", async () => {
    const backend = memoryBackend(doc("{}"));
    await m.addUserFrameSizeOption(backend, "120", { value: "6x6", label: "6×6" });
    expect(m.frameSizeCache?.userCustom).toEqual({ "120": [{ value: "6x6", label: "6×6" }] });
  });
});

describe("a failed write", () => {
  it.each<[string, (b: MemoryBackend) => Promise<void>]>([
    ["add", (b) => m.addUserFrameSizeOption(b, "120", { value: "z", label: "Z" })],
    ["remove", (b) => m.removeUserFrameSizeOption(b, "120", "b")],
    ["update", (b) => m.updateUserFrameSizeOption(b, "120", "b", { value: "z", label: "Z" })],
  ])("of an %s leaves the cache as it was and passes the error on", async (_, step) => {
    const backend = memoryBackend(doc('{"120":[{"value":"b","label":"B"}]}'));
    const before = await m.loadFrameSizeConfig(backend);
    const snapshot = structuredClone(before.userCustom);
    backend.failing.save_custom_config = "Failed to write config file: Read-only file system";
    await expect(step(backend)).rejects.toBe("Failed to write config file: Read-only file system");
    expect(m.frameSizeCache).toBe(before);
    expect(before.userCustom).toEqual(snapshot);
    expect(before.lastModified).toBe("old");
    expect(console.error).toHaveBeenCalledWith(
      "Failed to save frame size config:",
      "Failed to write config file: Read-only file system",
    );
  });

  it("refuses to replace a stored text that cannot be read", async () => {
    const backend = memoryBackend("{broken");
    await expect(m.addUserFrameSizeOption(backend, "35mm", { value: "XPAN", label: "XPAN" })).rejects.toThrow(
      SyntaxError,
    );
    expect(backend.writes).toEqual([]);
    expect(m.frameSizeCache?.userCustom).toEqual({});
  });
});
