// The photo-format and film-type lists the page keeps against the program's own
// (`commands --tables`).
import { describe, expect, it } from "vitest";
import {
  CROP_FACTORS,
  PICKER_EXTENSIONS,
  PREVIEW_RAW_EXTENSIONS,
  PROPRIETARY_RAW_EXTENSIONS,
} from "../lib/photoFormats";
import { equivalentFocalLength } from "../lib/rollTags/focal";
import { DEFAULT_FILM_TYPES } from "../presets/filmConstants";
import { programLines } from "./program";

interface Table {
  name: string;
  values: unknown;
}

const tables = programLines<Table>(["commands", "--tables"]);
const table = <T>(name: string): T => {
  const found = tables.find((row) => row.name === name);
  if (!found) throw new Error(`the program lists no table ${name}`);
  return found.values as T;
};
const sorted = (list: readonly string[]) => [...list].sort();

/** Picker kinds the page shows as they are, without a preview from the program. */
const SHOWN_AS_THEY_ARE = ["jpg", "jpeg", "png", "tif", "tiff"];
/** Camera-raw kinds the page tags as they are instead of converting them to DNG first. */
const TAGGED_AS_THEY_ARE = ["dng", "crw"];
/** Page crop-factor keys the program's table lacks, and why the two still agree. */
const PAGE_ONLY_CROP_KEYS: Readonly<Record<string, string>> = {
  universal: "a camera for any format: factor 1, the program's factor for a key it does not know",
};

describe("photo-format tables", () => {
  it("has the program's preview raw list", () => {
    expect(sorted(PREVIEW_RAW_EXTENSIONS)).toEqual(sorted(table<string[]>("preview_raw_extensions")));
  });

  it("converts to DNG exactly the camera-raw kinds the program tags as raw, but DNG and CRW", () => {
    expect(sorted([...PROPRIETARY_RAW_EXTENSIONS, ...TAGGED_AS_THEY_ARE])).toEqual(
      sorted(table<string[]>("camera_raw_extensions")),
    );
  });

  it("offers in its pickers only kinds it shows as they are or the program previews and tags as raw", () => {
    const previewed = new Set(table<string[]>("preview_raw_extensions"));
    const raw = new Set(table<string[]>("camera_raw_extensions"));
    const unserved = PICKER_EXTENSIONS.filter(
      (extension) => !SHOWN_AS_THEY_ARE.includes(extension) && !(previewed.has(extension) && raw.has(extension)),
    );
    expect(unserved).toEqual([]);
  });

  describe("crop factors", () => {
    const program = table<Record<string, number>>("crop_factors");

    it("has the program's factor for every key, and only the keys named as the page's own besides", () => {
      expect(Object.fromEntries(Object.keys(program).map((key) => [key, CROP_FACTORS[key]]))).toEqual(program);
      expect(Object.keys(CROP_FACTORS).filter((key) => !(key in program))).toEqual(Object.keys(PAGE_ONLY_CROP_KEYS));
    });

    it("gives every key the program's 35 mm equivalent, halves rounded alike", () => {
      // Each key as the page builds it: medium and large format from the format and its
      // frame size ("6×4.5"), every other format alone.
      const calls = [...new Set([...Object.keys(program), ...Object.keys(CROP_FACTORS)])].flatMap((key) => {
        const sized = /^(medium_format|large_format)_(.+)$/.exec(key);
        const format = sized ? sized[1] : key;
        const formatSize = sized ? sized[2].replace("x", "×") : null;
        return [50, 45, 100, 5, 12.5].map((focalLength) => ({ key, focalLength, format, formatSize }));
      });
      const input = calls
        .map(({ focalLength, format, formatSize }) =>
          JSON.stringify({ cmd: "calculate_35mm_equivalent", args: { focalLength, format, formatSize } }),
        )
        .join("\n");
      const answers = programLines<{ ok?: number; error?: string }>(["batch"], `${input}\n`);
      const differ = calls.flatMap((call, i) => {
        const page = equivalentFocalLength(call.focalLength, call.format, call.formatSize);
        return page === answers[i]?.ok
          ? []
          : [`${call.key} at ${call.focalLength} mm: page ${page}, program ${JSON.stringify(answers[i])}`];
      });
      expect(differ).toEqual([]);
    });
  });
});

describe("film types", () => {
  // The program takes the stock keyword of every film type it knows out of a photo's keywords
  // before it adds the new film's: a built-in type the page offers and the program does not
  // know would stay in a photo tagged again.
  it("has the program's built-in film types, each its own label", () => {
    expect(DEFAULT_FILM_TYPES.map((type) => type.value)).toEqual(table<string[]>("film_types"));
    expect(DEFAULT_FILM_TYPES.filter((type) => type.label !== type.value)).toEqual([]);
  });
});
