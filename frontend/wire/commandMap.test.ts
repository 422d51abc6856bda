// The page's command map against the program's own command table.
import { describe, expect, it } from "vitest";
import { COMMAND_KEYS } from "../bridge/commands";
import { keyMismatches, pageOnly, programLines } from "./program";

interface Row {
  name: string;
  mode: string;
  keys: string[];
}

function programTable(): Row[] {
  return programLines<Row>(["commands"]);
}

describe("command map", () => {
  const table = programTable();

  it("names every command the program serves, with its argument keys in order", () => {
    const mismatches = keyMismatches(table, COMMAND_KEYS, {
      missing: "served but missing from the page's map",
      page: "page sends",
      program: "program decodes",
    });
    expect(mismatches).toEqual([]);
  });

  it("names no command the program lacks", () => {
    expect(pageOnly(table, COMMAND_KEYS)).toEqual([]);
  });
});
