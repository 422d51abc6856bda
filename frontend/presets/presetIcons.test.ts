import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { DEFAULT_FILM_FORMATS } from "./filmConstants";
import {
  FILM_ICON_ASSETS,
  FILM_ICONS,
  filmIconAsset,
  filmIconForFormat,
  GENERIC_FILM_ASSET,
  knownLensIconAsset,
  LENS_ICON_ASSETS,
  LENS_ICONS,
  lensIconAsset,
  lensIconForFocalLength,
  normalizeIconKey,
} from "./presetIcons";

const DIST_ASSETS = join(__dirname, "../dist/assets");

describe("normalizeIconKey", () => {
  it.each([
    ["lens-wide.svg", "lenses", "lenses/lens-wide.svg"],
    ["film.svg", "films", "films/film.svg"],
    ["  films/aps.svg ", "lenses", "films/aps.svg"],
    ["lenses/not-ours.svg", "films", "lenses/not-ours.svg"],
    ["some/folder/tlr.svg", "lenses", "lenses/tlr.svg"],
    ["http://127.0.0.1:5/tok/assets/lens-wide-a1b2c3d4.svg", "lenses", "lenses/lens-wide.svg"],
    ["./assets/110-0123abcd.png", "films", "films/110.png"],
    // Outside /assets/ nothing is cut.
    ["/icons/lens-wide-a1b2c3d4.svg", "lenses", "lenses/lens-wide-a1b2c3d4.svg"],
    // Fewer than six suffix characters, or a "-" at the very start, is no build suffix.
    ["/assets/lens-wide.svg", "lenses", "lenses/lens-wide.svg"],
    ["/assets/compact-prime.svg", "lenses", "lenses/compact-prime.svg"],
    ["/assets/-a1b2c3d4.svg", "lenses", "lenses/-a1b2c3d4.svg"],
    ["", "lenses", null],
    ["   ", "films", null],
    [null, "films", null],
    ["noextension", "lenses", null],
    [".svg", "lenses", null],
    ["/assets/.hidden", "films", null],
  ] as const)("%j in %s → %j", (value, folder, key) => {
    expect(normalizeIconKey(value, folder)).toBe(key);
  });
});

describe("lens icons", () => {
  it.each([
    [20, "lenses/lens-ultrawide.svg"],
    [21, "lenses/lens-wide.svg"],
    [35, "lenses/lens-wide.svg"],
    [36, "lenses/lens-prime.svg"],
    [70, "lenses/lens-prime.svg"],
    [70.5, "lenses/lens-small.svg"],
    [135, "lenses/lens-small.svg"],
    [136, "lenses/lens-large.svg"],
    [300, "lenses/lens-large.svg"],
    [301, "lenses/super-telephoto.svg"],
    ["50mm", "lenses/lens-prime.svg"],
    [" 12.5 wide", "lenses/lens-ultrawide.svg"],
    ["", "lenses/lens-prime.svg"],
    ["abc", "lenses/lens-prime.svg"],
    [null, "lenses/lens-prime.svg"],
  ])("focal length %j → %s", (focal, key) => {
    expect(lensIconForFocalLength(focal)).toBe(key);
  });

  it("draws a stored icon of the page, else the focal-length icon", () => {
    expect(lensIconAsset("lenses/tlr.svg", 20)).toBe(LENS_ICON_ASSETS.get("lenses/tlr.svg"));
    expect(lensIconAsset("lenses/not-ours.svg", 20)).toBe(LENS_ICON_ASSETS.get("lenses/lens-ultrawide.svg"));
    expect(knownLensIconAsset("lenses/not-ours.svg")).toBeNull();
    expect(knownLensIconAsset("instant.svg")).toBe(LENS_ICON_ASSETS.get("lenses/instant.svg"));
    expect(lensIconAsset(null, "x")).toBe(LENS_ICON_ASSETS.get("lenses/lens-prime.svg"));
  });

  it("has distinct drawings for the lens and the film of an instant camera", () => {
    expect(LENS_ICON_ASSETS.get("lenses/instant.svg")).not.toBe(FILM_ICON_ASSETS.get("films/instant.svg"));
  });
});

describe("film icons", () => {
  const formats = [
    ...DEFAULT_FILM_FORMATS,
    { value: "half", label: "Half", icon: "film.svg" },
    { value: "pano", label: "Pano", icon: "films/aps.svg" },
    { value: "odd", label: "Odd", icon: "films/unknown.svg" },
  ];

  it.each([
    ["medium_format", "films/medium-format.svg"],
    [" 110 ", "films/110.png"],
    ["half", "films/custom-film.svg"],
    ["pano", "films/aps.svg"],
    ["odd", "films/custom-film.svg"],
    ["nowhere", "films/custom-film.svg"],
    ["", "films/35mm.svg"],
    [null, "films/35mm.svg"],
  ])("format %j → %s", (format, key) => {
    expect(filmIconForFormat(format, formats)).toBe(key);
  });

  it.each([
    ["films/film.svg", "aps", GENERIC_FILM_ASSET],
    [null, "medium_format", FILM_ICON_ASSETS.get("films/medium-format.svg")],
    ["", "half", FILM_ICON_ASSETS.get("films/custom-film.svg")],
    ["films/unknown.svg", "aps", FILM_ICON_ASSETS.get("films/aps.svg")],
    ["110.png", "35mm", FILM_ICON_ASSETS.get("films/110.png")],
  ])("stored %j with format %j", (stored, format, asset) => {
    expect(filmIconAsset(stored, format, formats)).toBe(asset);
  });

  it("offers the pickers' icons but not the generic film drawing", () => {
    expect(FILM_ICONS.map((i) => i.key)).not.toContain("films/film.svg");
    expect(FILM_ICON_ASSETS.has("films/film.svg")).toBe(true);
    expect(LENS_ICONS).toHaveLength(10);
    expect(FILM_ICONS).toHaveLength(7);
  });
});

describe("the built page's icon names", () => {
  // The page's URLs of its icons are what presets may store; they must read back as keys.
  const built = existsSync(DIST_ASSETS) ? readdirSync(DIST_ASSETS) : [];
  const url = (file: string) => `http://127.0.0.1:4173/token/assets/${file}`;

  it("exists: build the page before this suite", () => {
    expect(built.length).toBeGreaterThan(0);
  });

  it("gives every suffix eight letters or digits, never a '-'", () => {
    for (const file of built) expect(file).toMatch(/^[^/]+-[a-z0-9]{8}\.[a-z0-9]+$/);
  });

  it.each([
    ["lenses", LENS_ICONS.map((i) => i.name)],
    ["films", [...FILM_ICONS.map((i) => i.name), "film.svg"]],
  ] as const)("maps each built %s icon back to its key", (folder, names) => {
    for (const name of names) {
      const dot = name.lastIndexOf(".");
      const pattern = new RegExp(`^${name.slice(0, dot)}-[a-z0-9]{8}\\${name.slice(dot)}$`);
      const files = built.filter((file) => pattern.test(file));
      expect(files, name).not.toHaveLength(0);
      for (const file of files) expect(normalizeIconKey(url(file), folder)).toBe(`${folder}/${name}`);
    }
  });

  it("draws each focal band and film format with a built icon", () => {
    for (const focal of [10, 28, 50, 100, 200, 400]) {
      const key = lensIconForFocalLength(focal);
      expect(
        built.some((file) => normalizeIconKey(url(file), "lenses") === key),
        key,
      ).toBe(true);
    }
    for (const format of DEFAULT_FILM_FORMATS) {
      const key = filmIconForFormat(format.value, DEFAULT_FILM_FORMATS);
      expect(
        built.some((file) => normalizeIconKey(url(file), "films") === key),
        key,
      ).toBe(true);
    }
  });
});
