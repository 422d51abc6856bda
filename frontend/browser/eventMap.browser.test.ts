// The page's event map against the program's own event table.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { EVENT_KEYS, FILE_DROP_EVENT, FILE_DROP_KEYS } from "../bridge/events";
import { CLI, makeTempHome } from "./harness";

interface Row {
  name: string;
  keys: string[];
}

function programEvents(): Row[] {
  const home = makeTempHome();
  try {
    const out = execFileSync(CLI, ["commands", "--events"], { env: home.env, encoding: "utf8" });
    return out.split("\n").filter(Boolean).map((line) => JSON.parse(line) as Row);
  } finally {
    home.remove();
  }
}

describe("event map", () => {
  const table = programEvents();
  const pageKeys: Record<string, readonly string[]> = { ...EVENT_KEYS, [FILE_DROP_EVENT]: FILE_DROP_KEYS };

  it("names every event the program sends, with its payload keys in order", () => {
    const mismatches = table.flatMap((row) => {
      const keys = pageKeys[row.name];
      if (!keys) return [`${row.name}: sent but missing from the page's map`];
      return JSON.stringify(keys) === JSON.stringify(row.keys)
        ? []
        : [`${row.name}: page reads ${JSON.stringify(keys)}, program sends ${JSON.stringify(row.keys)}`];
    });
    expect(mismatches).toEqual([]);
  });

  it("names no event the program lacks", () => {
    const sent = new Set(table.map((row) => row.name));
    expect(Object.keys(pageKeys).filter((name) => !sent.has(name))).toEqual([]);
  });
});
