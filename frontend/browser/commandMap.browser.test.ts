// The page's command map against the program's own command table.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { COMMAND_KEYS } from "../bridge/commands";
import { CLI, makeTempHome } from "./harness";

interface Row {
  name: string;
  mode: string;
  keys: string[];
}

function programTable(): Row[] {
  const home = makeTempHome();
  try {
    const out = execFileSync(CLI, ["commands"], { env: home.env, encoding: "utf8" });
    return out.split("\n").filter(Boolean).map((line) => JSON.parse(line) as Row);
  } finally {
    home.remove();
  }
}

describe("command map", () => {
  const table = programTable();
  const served = new Map(table.map((row) => [row.name, row.keys]));

  it("names every command the program serves, with its argument keys in order", () => {
    const mismatches = table.flatMap((row) => {
      const keys = (COMMAND_KEYS as Record<string, readonly string[]>)[row.name];
      if (!keys) return [`${row.name}: served but missing from the page's map`];
      return JSON.stringify(keys) === JSON.stringify(row.keys)
        ? []
        : [`${row.name}: page sends ${JSON.stringify(keys)}, program decodes ${JSON.stringify(row.keys)}`];
    });
    expect(mismatches).toEqual([]);
  });

  it("names no command the program lacks", () => {
    const unknown = Object.keys(COMMAND_KEYS).filter((name) => !served.has(name));
    expect(unknown).toEqual([]);
  });
});
