import { describe, expect, it } from "vitest";
import { DEFAULT_FILM_FORMATS, DEFAULT_FRAME_SIZES } from "../../presets/filmConstants";
import { frameSizeBlocks } from "./frameSizeBlocks";

const xpan = { value: "xpan", label: "XPAN" };
const pinhole = { value: "pinhole", label: "Pinhole", icon: "film.svg" };

describe("frameSizeBlocks", () => {
  it("gives every format a block in order, built-in sizes and the user's beside them", () => {
    const blocks = frameSizeBlocks([...DEFAULT_FILM_FORMATS, pinhole], {
      defaults: DEFAULT_FRAME_SIZES,
      userCustom: { "35mm": [xpan], pinhole: [{ value: "6x6", label: "Square" }] },
    });
    expect(blocks.map((block) => block.format.value)).toEqual([
      "35mm",
      "medium_format",
      "large_format",
      "instant",
      "aps",
      "110",
      "pinhole",
    ]);
    expect(blocks[0]).toEqual({
      format: DEFAULT_FILM_FORMATS[0],
      defaults: DEFAULT_FRAME_SIZES["35mm"],
      custom: [xpan],
    });
    expect(blocks[1].custom).toEqual([]);
    expect(blocks[6]).toEqual({ format: pinhole, defaults: [], custom: [{ value: "6x6", label: "Square" }] });
  });

  it("shows no sizes stored under a value that is no format", () => {
    const blocks = frameSizeBlocks(DEFAULT_FILM_FORMATS, {
      defaults: DEFAULT_FRAME_SIZES,
      userCustom: { gone: [xpan] },
    });
    expect(blocks.flatMap((block) => block.custom)).toEqual([]);
  });

  it("gives a format value listed twice one block, the first", () => {
    const again = { value: "35mm", label: "My 35mm", icon: "film.svg" };
    const blocks = frameSizeBlocks([DEFAULT_FILM_FORMATS[0], again], {
      defaults: DEFAULT_FRAME_SIZES,
      userCustom: { "35mm": [xpan] },
    });
    expect(blocks).toHaveLength(1);
    expect(blocks[0].format.label).toBe("35mm");
  });

  it.each(["constructor", "toString", "__proto__"])("finds nothing inherited for a format named %s", (value) => {
    const [block] = frameSizeBlocks([{ value, label: value, icon: "film.svg" }], {
      defaults: DEFAULT_FRAME_SIZES,
      userCustom: {},
    });
    expect(block).toMatchObject({ defaults: [], custom: [] });
  });
});
