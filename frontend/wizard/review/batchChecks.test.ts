import { describe, expect, it } from "vitest";
import type { Platform } from "../../bridge/platform";
import { photoProblem, preflight, problemsText, replaceQuestion, type PathFacts } from "./batchChecks";

const file: PathFacts = { exists: true, isFile: true, writable: true, resolved: "/r/a.jpg", image: true };

describe("photoProblem", () => {
  it.each<[string, Partial<PathFacts>, boolean, string | null]>([
    ["a good photo", {}, true, null],
    ["gone", { exists: false }, false, "not found (moved or deleted after it was chosen)"],
    ["a folder", { isFile: false }, false, "not a file"],
    ["read-only, written in place", { writable: false }, true, "read-only, so it cannot be tagged where it is"],
    ["read-only, only copied", { writable: false }, false, null],
    [
      "a text file with a photo's name",
      { image: false },
      false,
      "not an image that can be tagged (JPEG, TIFF, PNG, HEIC or camera raw)",
    ],
    [
      "a JPEG named .tif",
      { image: false, imageProblem: "it looks like a JPEG: name it .jpg" },
      false,
      "not an image that can be tagged (it looks like a JPEG: name it .jpg)",
    ],
    [
      "a JPEG's first three bytes",
      { image: false, imageProblem: "only 3 bytes, too few for a JPEG" },
      true,
      "not an image that can be tagged (only 3 bytes, too few for a JPEG)",
    ],
  ])("%s", (_what, facts, inPlace, expected) => {
    expect(photoProblem({ ...file, ...facts }, inPlace)).toBe(expected);
  });
});

describe("the texts", () => {
  it("names every refused photo under the cause", () => {
    expect(problemsText([{ photo: "/r/b.jpg", reason: "not a file" }])).toBe(
      "Nothing was written: 1 photo cannot be tagged.\n/r/b.jpg: not a file",
    );
  });

  it.each([
    [
      ["/r/001.jpg"],
      "1 file already exists where the tagged files go and will be replaced: 001.jpg. Those files will be lost.",
    ],
    [
      ["/r/001.jpg", "/r/002.jpg", "/s/003.jpg", "/s/004.jpg", "/s/005.jpg"],
      "5 files already exist where the tagged files go and will be replaced: 001.jpg, 002.jpg, 003.jpg and 2 more. Those files will be lost.",
    ],
  ])("asks about %o", (existing, question) => {
    expect(replaceQuestion(existing)).toBe(question);
  });
});

/** A host whose answers all wait for the next turn and then come in reverse order: what was
 * asked together is answered together, the last asked first. */
function reversingHost(disk: Record<string, { is_file?: boolean; writable?: boolean; resolved_path?: string }>) {
  const pending: { cmd: string; path: string; done: () => void }[] = [];
  const rounds: string[][] = [];
  const flush = () => {
    const round = pending.splice(0);
    rounds.push(round.map((call) => `${call.cmd} ${call.path}`));
    for (const call of round.reverse()) call.done();
  };
  const invoke = ((cmd: string, args: { path: string }) =>
    new Promise<unknown>((resolve, reject) => {
      if (pending.length === 0) setTimeout(flush, 0);
      pending.push({
        cmd,
        path: args.path,
        done: () => {
          const found = disk[args.path];
          if (cmd === "file_exists") return resolve(found !== undefined);
          if (!found) return reject(`File not found: ${args.path}`);
          resolve({ is_file: true, writable: true, is_image: true, resolved_path: args.path, ...found });
        },
      });
    })) as unknown as Platform["invoke"];
  return { invoke, rounds };
}

describe("preflight", () => {
  // Photos 0 and 3 are written where they are, the others copied into /out, which is a link
  // to /disk/out; /out/c.jpg is there already, /r/b.jpg is gone and /r/d.jpg is read-only.
  const photos = ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg", "/r/d.jpg", "/r/e.jpg"];
  const targets = ["/r/a.jpg", "/out/b.jpg", "/out/c.jpg", "/r/d.jpg", "/out/e.jpg"];
  const disk = {
    "/r/a.jpg": {},
    "/r/c.jpg": {},
    "/r/d.jpg": { writable: false },
    "/r/e.jpg": { is_file: false },
    "/out": { is_file: false, resolved_path: "/disk/out" },
    "/out/c.jpg": { resolved_path: "/disk/out/c.jpg" },
  };
  const inPlace = (i: number) => i === 0 || i === 3;

  it("asks for every photo and target at once and keeps the findings in photo order", async () => {
    const { invoke, rounds } = reversingHost(disk);
    const checked = await preflight(invoke, photos, targets, inPlace);
    expect(rounds[0]).toEqual([
      "get_file_stats /r/a.jpg",
      "get_file_stats /r/b.jpg",
      "get_file_stats /out/b.jpg",
      "get_file_stats /r/c.jpg",
      "get_file_stats /out/c.jpg",
      "get_file_stats /r/d.jpg",
      "get_file_stats /r/e.jpg",
      "get_file_stats /out/e.jpg",
    ]);
    expect(checked).toEqual({
      problems: [
        { photo: "/r/b.jpg", reason: "not found (moved or deleted after it was chosen)" },
        { photo: "/r/d.jpg", reason: "read-only, so it cannot be tagged where it is" },
        { photo: "/r/e.jpg", reason: "not a file" },
      ],
      keys: {
        photos: ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg", "/r/d.jpg", "/r/e.jpg"],
        targets: ["/r/a.jpg", "/disk/out/b.jpg", "/disk/out/c.jpg", "/r/d.jpg", "/disk/out/e.jpg"],
      },
      existing: ["/out/c.jpg"],
    });
    // The folder of the targets not there yet is asked for once.
    expect(rounds.flat().filter((call) => call === "get_file_stats /out")).toHaveLength(1);
  });
});
