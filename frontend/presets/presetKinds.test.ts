import { describe, expect, it } from "vitest";
import { COMMAND_KEYS } from "../bridge/commands";
import { PRESET_KINDS } from "./presetKinds";

describe("PRESET_KINDS", () => {
  it.each(Object.values(PRESET_KINDS))("names commands of the bridge for $kind", ({ commands }) => {
    for (const name of Object.values(commands)) expect(Object.keys(COMMAND_KEYS)).toContain(name);
  });

  it("gives each kind an archive extension of its own", () => {
    const extensions = Object.values(PRESET_KINDS).map((kind) => kind.archiveExtension);
    expect(new Set(extensions).size).toBe(extensions.length);
  });
});
