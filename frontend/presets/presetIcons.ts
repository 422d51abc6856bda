// Icon keys that lens and film presets store ("lenses/…", "films/…"), the page's icons
// offered in the pickers, and the icon drawn for a preset that stores none, or one the page
// does not have.
import compactPrime from "../assets/icons/compact-prime.svg";
import customFilm from "../assets/icons/custom-film.svg";
import film110 from "../assets/icons/110.png";
import film35mm from "../assets/icons/35mm.svg";
import filmAps from "../assets/icons/aps.svg";
import filmGeneric from "../assets/icons/film.svg";
import filmInstant from "../assets/icons/instant.svg";
import filmLargeFormat from "../assets/icons/large-format.svg";
import filmMediumFormat from "../assets/icons/medium-format.svg";
import foldingCameraLens from "../assets/icons/folding-camera-lens.svg";
import lensInstant from "../assets/icons/lenses/instant.svg";
import lensLarge from "../assets/icons/lens-large.svg";
import lensPrime from "../assets/icons/lens-prime.svg";
import lensSmall from "../assets/icons/lens-small.svg";
import lensUltrawide from "../assets/icons/lens-ultrawide.svg";
import lensWide from "../assets/icons/lens-wide.svg";
import superTelephoto from "../assets/icons/super-telephoto.svg";
import tlr from "../assets/icons/tlr.svg";
import { DEFAULT_FILM_FORMATS, type FilmFormatOption } from "./filmConstants";

export type IconFolder = "lenses" | "films";

export interface PresetIcon {
  key: string;
  name: string;
  asset: string;
}

const icon = (folder: IconFolder, name: string, asset: string): PresetIcon => ({
  key: `${folder}/${name}`,
  name,
  asset,
});

export const LENS_ICONS: readonly PresetIcon[] = [
  icon("lenses", "lens-ultrawide.svg", lensUltrawide),
  icon("lenses", "lens-wide.svg", lensWide),
  icon("lenses", "compact-prime.svg", compactPrime),
  icon("lenses", "lens-prime.svg", lensPrime),
  icon("lenses", "lens-small.svg", lensSmall),
  icon("lenses", "lens-large.svg", lensLarge),
  icon("lenses", "super-telephoto.svg", superTelephoto),
  icon("lenses", "tlr.svg", tlr),
  icon("lenses", "folding-camera-lens.svg", foldingCameraLens),
  icon("lenses", "instant.svg", lensInstant),
];

export const FILM_ICONS: readonly PresetIcon[] = [
  icon("films", "35mm.svg", film35mm),
  icon("films", "medium-format.svg", filmMediumFormat),
  icon("films", "large-format.svg", filmLargeFormat),
  icon("films", "instant.svg", filmInstant),
  icon("films", "aps.svg", filmAps),
  icon("films", "110.png", film110),
  icon("films", "custom-film.svg", customFilm),
];

/** The generic film drawing (the film step's header icon). */
export const GENERIC_FILM_KEY = "films/film.svg";
export const GENERIC_FILM_ASSET = filmGeneric;
export const CUSTOM_FILM_KEY = "films/custom-film.svg";
export const DEFAULT_LENS_KEY = "lenses/lens-prime.svg";

export const LENS_ICON_ASSETS: ReadonlyMap<string, string> = new Map(LENS_ICONS.map((i) => [i.key, i.asset]));
export const FILM_ICON_ASSETS: ReadonlyMap<string, string> = new Map([
  ...FILM_ICONS.map((i): [string, string] => [i.key, i.asset]),
  [GENERIC_FILM_KEY, GENERIC_FILM_ASSET],
]);

/** Built-in film format value → its film icon key. */
export const FORMAT_ICONS: ReadonlyMap<string, string> = new Map(
  DEFAULT_FILM_FORMATS.map((format) => [format.value, format.icon]),
);

// A build suffix: "-" and at least six of these characters at the end of the name.
const BUILD_SUFFIX = /^[A-Za-z0-9_-]{6,}$/;

export function normalizeIconKey(value: string | null | undefined, folder: IconFolder): string | null {
  const trimmed = value?.trim() ?? "";
  if (trimmed === "") return null;
  if (trimmed.startsWith("lenses/") || trimmed.startsWith("films/")) return trimmed;
  const base = trimmed.slice(trimmed.lastIndexOf("/") + 1);
  const dot = base.lastIndexOf(".");
  if (dot < 1) return null;
  let name = base.slice(0, dot);
  const extension = base.slice(dot + 1);
  if (trimmed.includes("/assets/")) {
    const dash = name.lastIndexOf("-");
    if (dash >= 1 && BUILD_SUFFIX.test(name.slice(dash + 1))) name = name.slice(0, dash);
  }
  return `${folder}/${name}.${extension}`;
}

// Upper limits of the focal-length bands, in millimetres, and their icons.
const FOCAL_BANDS: readonly [number, string][] = [
  [20, "lenses/lens-ultrawide.svg"],
  [35, "lenses/lens-wide.svg"],
  [70, "lenses/lens-prime.svg"],
  [135, "lenses/lens-small.svg"],
  [300, "lenses/lens-large.svg"],
  [Infinity, "lenses/super-telephoto.svg"],
];

const LEADING_NUMBER = /^\s*[-+]?(\d+(\.\d*)?|\.\d+)/;

export function lensIconForFocalLength(focalLength: string | number | null | undefined): string {
  const match = LEADING_NUMBER.exec(focalLength === null || focalLength === undefined ? "" : String(focalLength));
  if (!match) return DEFAULT_LENS_KEY;
  const f = Number.parseFloat(match[0]);
  if (Number.isNaN(f)) return DEFAULT_LENS_KEY;
  return FOCAL_BANDS.find(([limit]) => f <= limit)![1];
}

export function knownLensIconAsset(stored: string | null | undefined): string | null {
  const key = normalizeIconKey(stored, "lenses");
  return (key && LENS_ICON_ASSETS.get(key)) ?? null;
}

export function lensIconAsset(
  stored: string | null | undefined,
  focalLength: string | number | null | undefined,
): string {
  return (
    knownLensIconAsset(stored) ??
    LENS_ICON_ASSETS.get(lensIconForFocalLength(focalLength)) ??
    (LENS_ICON_ASSETS.get(DEFAULT_LENS_KEY) as string)
  );
}

export function filmIconForFormat(format: string | null | undefined, formats: readonly FilmFormatOption[]): string {
  const value = format?.trim() ?? "";
  const builtIn = FORMAT_ICONS.get(value);
  if (builtIn) return builtIn;
  const option = formats.find((entry) => entry.value === value);
  if (option) {
    const key = normalizeIconKey(option.icon, "films");
    return key && key !== GENERIC_FILM_KEY && FILM_ICON_ASSETS.has(key) ? key : CUSTOM_FILM_KEY;
  }
  return value ? CUSTOM_FILM_KEY : "films/35mm.svg";
}

export function filmIconAsset(
  stored: string | null | undefined,
  format: string | null | undefined,
  formats: readonly FilmFormatOption[],
): string {
  const key = normalizeIconKey(stored, "films");
  const known = key ? FILM_ICON_ASSETS.get(key) : undefined;
  return known ?? FILM_ICON_ASSETS.get(filmIconForFormat(format, formats)) ?? GENERIC_FILM_ASSET;
}
