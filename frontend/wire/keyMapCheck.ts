// The check of one of the page's key maps (commands, events) against the program's own table:
// every name the program has, with the same keys in the same order, and no name besides.
import { describe, expect, it } from "vitest";
import { keyMismatches, pageOnly, programLines, type MismatchWords } from "./program";

export interface KeyMapCheck {
  /** The CLI's arguments that print the program's table, a row a line. */
  programArgs: readonly string[];
  pageKeys: Record<string, readonly string[]>;
  words: MismatchWords;
  /** The names of the two tests: every program row in the page's map, and no row besides. */
  namesEvery: string;
  namesNoOther: string;
}

export function describeKeyMap(title: string, check: KeyMapCheck): void {
  describe(title, () => {
    const table = programLines<{ name: string; keys: string[] }>(check.programArgs);

    it(check.namesEvery, () => {
      expect(keyMismatches(table, check.pageKeys, check.words)).toEqual([]);
    });

    it(check.namesNoOther, () => {
      expect(pageOnly(table, check.pageKeys)).toEqual([]);
    });
  });
}
