import { describe, expect, it } from "vitest";
import type { Platform } from "../../bridge/platform";
import { leftOutText, takeIn, type LeftOut } from "./intake";

/** A disk of regular files and folders, each path resolving to `resolved` or itself; paths in
 * `noBirthTime` are files whose stats fail. */
function disk(entries: Record<string, { folder?: boolean; resolved?: string }>, noBirthTime: string[] = []) {
  const invoke = (async (cmd: string, args: { path: string }) => {
    const found = entries[args.path];
    if (cmd === "file_exists") return found !== undefined;
    if (!found) throw `File not found: ${args.path}`;
    if (noBirthTime.includes(args.path)) throw "Failed to get creation time: not supported";
    return { created: "", modified: "", is_file: !found.folder, resolved_path: found.resolved ?? args.path };
  }) as unknown as Platform["invoke"];
  return invoke;
}

describe("takeIn", () => {
  it.each<[string, string[], string[], LeftOut[]]>([
    [
      "the same photo twice, a folder and a missing path, in the order given",
      ["/r/a.jpg", "/r/a.jpg", "/r/notes", "/r/missing.jpg", "/r/b.jpg"],
      ["/r/a.jpg", "/r/b.jpg"],
      [
        { path: "/r/a.jpg", reason: "chosen twice" },
        { path: "/r/notes", reason: "not a file" },
        { path: "/r/missing.jpg", reason: "not found" },
      ],
    ],
    [
      "one photo by two names: a link and another spelling",
      ["/r/b.jpg", "/l/b.jpg", "/r/./b.jpg"],
      ["/r/b.jpg"],
      [
        { path: "/l/b.jpg", reason: "chosen twice" },
        { path: "/r/./b.jpg", reason: "chosen twice" },
      ],
    ],
    ["a file whose stats fail is still taken", ["/r/old.jpg"], ["/r/old.jpg"], []],
  ])("%s", async (_what, chosen, kept, leftOut) => {
    const invoke = disk(
      {
        "/r/a.jpg": {},
        "/r/b.jpg": {},
        "/l/b.jpg": { resolved: "/r/b.jpg" },
        "/r/./b.jpg": { resolved: "/r/b.jpg" },
        "/r/notes": { folder: true },
        "/r/old.jpg": {},
      },
      ["/r/old.jpg"],
    );
    expect(await takeIn(invoke, chosen)).toEqual({ kept, leftOut });
  });
});

describe("takeIn with the rest of a drop", () => {
  it("leaves out a dropped folder, a file that is no photo and a missing path, each with its reason", async () => {
    const invoke = disk({ "/r/a.jpg": {}, "/r/Roll 5": { folder: true }, "/r/notes.txt": {} });
    const intake = await takeIn(invoke, ["/r/a.jpg"], ["/r/Roll 5", "/r/notes.txt", "/r/gone"]);
    expect(intake).toEqual({
      kept: ["/r/a.jpg"],
      leftOut: [
        { path: "/r/Roll 5", reason: "not a file" },
        { path: "/r/notes.txt", reason: "not a photo" },
        { path: "/r/gone", reason: "not found" },
      ],
    });
    expect(leftOutText(intake.leftOut, 4)).toBe(
      "Left out 3 of 4: gone (not found); Roll 5 (not a file); notes.txt (not a photo).",
    );
  });
});

describe("leftOutText", () => {
  it.each<[LeftOut[], number, string]>([
    [
      [
        { path: "/r/notes", reason: "not a file" },
        { path: "/r/a.jpg", reason: "chosen twice" },
        { path: "/r/missing.jpg", reason: "not found" },
      ],
      5,
      "Left out 3 of 5: a.jpg (chosen twice); missing.jpg (not found); notes (not a file).",
    ],
    [
      ["1", "2", "3", "4", "5"].map((n) => ({ path: `/r/${n}.jpg`, reason: "chosen twice" as const })),
      10,
      "Left out 5 of 10: 1.jpg, 2.jpg, 3.jpg and 2 more (chosen twice).",
    ],
    // One photo chosen three times is left out twice, and named once.
    [
      [
        { path: "/r/r05_01.jpg", reason: "chosen twice" },
        { path: "/r/r05_01.jpg", reason: "chosen twice" },
      ],
      3,
      "Left out 2 of 3: r05_01.jpg (chosen twice).",
    ],
  ])("%#", (leftOut, chosen, text) => {
    expect(leftOutText(leftOut, chosen)).toBe(text);
  });
});
