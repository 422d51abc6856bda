// The page's records against the records the program's commands read and answer.
import { describe, expect, it } from "vitest";
import { RECORD_KEYS } from "../bridge/records";
import { programLines } from "./program";

interface Row {
  name: string;
  keys: string[];
}

/** Page records that carry another name than the program's, and why. */
const RENAMED: Readonly<Record<string, { program: string; reason: string }>> = {
  RenamePhotoMetadata: {
    program: "PhotoMetadata",
    reason: "the renamer's record shares its program name with the tag writer's PhotoMetadata",
  },
};

/** Page records that declare other keys than the program's on purpose, and why. */
const KEYS_DIFFER: Readonly<Record<string, { pageOnly?: string[]; programOnly?: string[]; reason: string }>> = {
  PatternItem: {
    pageOnly: ["id"],
    reason: "the rename pattern builder's own key for sorting its chips; the program ignores it",
  },
  UpdatePrefs: {
    programOnly: ["effective_channel"],
    reason: "derived by the program from the stored channel; the page shows the channel itself",
  },
};

const sameKeys = (a: readonly string[], b: readonly string[]) =>
  JSON.stringify([...a].sort()) === JSON.stringify([...b].sort());

/** The keys the program should have for a page record, the deliberate differences applied. */
function expectedProgramKeys(name: string, keys: readonly string[]): string[] {
  const differ = KEYS_DIFFER[name];
  return [...keys.filter((key) => !differ?.pageOnly?.includes(key)), ...(differ?.programOnly ?? [])];
}

describe("records", () => {
  const program = programLines<Row>(["commands", "--records"]);
  const page: Readonly<Record<string, readonly string[]>> = RECORD_KEYS;

  it("gives every record the page declares the program's keys, and no key the program lacks", () => {
    const mismatches = Object.entries(page).flatMap(([name, keys]) => {
      const programName = RENAMED[name]?.program ?? name;
      const candidates = program.filter((row) => row.name === programName);
      if (candidates.length === 0) return [`${name}: declared by the page but carried by no command`];
      if (candidates.some((row) => sameKeys(row.keys, expectedProgramKeys(name, keys)))) return [];
      return [
        `${name}: page reads ${JSON.stringify(keys)}, program has ${candidates
          .map((row) => JSON.stringify(row.keys))
          .join(" or ")}`,
      ];
    });
    expect(mismatches).toEqual([]);
  });

  it("names in its tables of differences only records and keys the page declares", () => {
    expect(Object.keys({ ...RENAMED, ...KEYS_DIFFER }).filter((name) => !(name in page))).toEqual([]);
    const unknownPageOnly = Object.entries(KEYS_DIFFER).flatMap(([name, differ]) =>
      (differ.pageOnly ?? []).filter((key) => !page[name]?.includes(key)).map((key) => `${name}.${key}`),
    );
    expect(unknownPageOnly).toEqual([]);
  });
});
