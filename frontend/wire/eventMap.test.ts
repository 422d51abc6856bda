// The page's event map against the program's own event table.
import { describe, expect, it } from "vitest";
import { EVENT_KEYS, FILE_DROP_EVENT, FILE_DROP_KEYS } from "../bridge/events";
import { keyMismatches, pageOnly, programLines } from "./program";

interface Row {
  name: string;
  keys: string[];
}

function programEvents(): Row[] {
  return programLines<Row>(["commands", "--events"]);
}

describe("event map", () => {
  const table = programEvents();
  const pageKeys: Record<string, readonly string[]> = { ...EVENT_KEYS, [FILE_DROP_EVENT]: FILE_DROP_KEYS };

  it("names every event the program sends, with its payload keys in order", () => {
    const mismatches = keyMismatches(table, pageKeys, {
      missing: "sent but missing from the page's map",
      page: "page reads",
      program: "program sends",
    });
    expect(mismatches).toEqual([]);
  });

  it("names no event the program lacks", () => {
    expect(pageOnly(table, pageKeys)).toEqual([]);
  });
});
