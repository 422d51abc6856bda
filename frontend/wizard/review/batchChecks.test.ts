import { describe, expect, it } from "vitest";
import { photoProblem, problemsText, replaceQuestion, type PathFacts } from "./batchChecks";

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
