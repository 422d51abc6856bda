// The blocks of the Camera Settings tab: one per film format the program knows, holding that
// format's built-in frame sizes and the user's own.
import type { FilmFormatOption, FrameSizeOption, FrameSizeTable } from "../../presets/filmConstants";

export interface FrameSizeBlock {
  format: FilmFormatOption;
  defaults: readonly FrameSizeOption[];
  custom: readonly FrameSizeOption[];
}

const own = (table: Readonly<FrameSizeTable>, key: string): readonly FrameSizeOption[] =>
  Object.prototype.hasOwnProperty.call(table, key) && Array.isArray(table[key]) ? table[key] : [];

/**
 * One block per format value, in the formats' order. A format value listed twice (a custom
 * format stored with a built-in value) gets one block: both would show and change the same
 * sizes. Sizes stored under a value that is no format are not shown.
 */
export function frameSizeBlocks(
  formats: readonly FilmFormatOption[],
  sizes: { defaults: Readonly<FrameSizeTable>; userCustom: Readonly<FrameSizeTable> },
): FrameSizeBlock[] {
  const seen = new Set<string>();
  const blocks: FrameSizeBlock[] = [];
  for (const format of formats) {
    if (seen.has(format.value)) continue;
    seen.add(format.value);
    blocks.push({ format, defaults: own(sizes.defaults, format.value), custom: own(sizes.userCustom, format.value) });
  }
  return blocks;
}
