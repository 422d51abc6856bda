import { describe, expect, it } from "vitest";
import type { DestinationSettings } from "../../models/records";
import {
  batchTargets,
  destinationCase,
  isBlankName,
  isOwnTarget,
  namingProblem,
  samePathKey,
  targetConflict,
  targetExtension,
} from "./targets";
import { counterOnly, roll, SETTINGS } from "./testRoll";
import BLANK_NAMES from "../../../tests/core/files/blank_names.json";

const NOW = new Date(2025, 9, 17, 12, 0, 0);

describe("destinationCase", () => {
  it.each<[string, Partial<DestinationSettings>, string]>([
    ["copy with a folder", { destinationType: "copy", destinationPath: "/out" }, "copy_to_folder"],
    ["copy without a folder", { destinationType: "copy" }, "in_place"],
    [
      "existing folder with the builder's pattern",
      { filenamePattern: counterOnly, useExistingFilenames: false },
      "copy_beside",
    ],
    ["existing folder keeping names", { filenamePattern: counterOnly, useExistingFilenames: true }, "in_place"],
    ["existing folder, empty pattern", { filenamePattern: [], useExistingFilenames: false }, "in_place"],
  ])("%s", (_what, settings, expected) => {
    expect(destinationCase({ ...SETTINGS, ...settings })).toBe(expected);
  });
});

describe("batchTargets", () => {
  it.each<[string, string[], Partial<DestinationSettings>, string[]]>([
    [
      "beside, the builder's pattern",
      ["/r/IMG_7.JPG", "/r/IMG_8.JPG"],
      { filenamePattern: counterOnly, useExistingFilenames: false },
      ["/r/001.JPG", "/r/002.JPG"],
    ],
    ["in place", ["/r/IMG_7.JPG", "/r/IMG_8.JPG"], { filenamePattern: counterOnly }, ["/r/IMG_7.JPG", "/r/IMG_8.JPG"]],
    ["a camera-raw photo in place", ["/r/IMG_1.CR2", "/r/scan.DNG"], {}, ["/r/IMG_1.dng", "/r/scan.DNG"]],
    [
      "to a folder with a trailing slash",
      ["/r/IMG_2.jpg"],
      { destinationType: "copy", destinationPath: "/Volumes/Out/" },
      ["/Volumes/Out/IMG_2.jpg"],
    ],
    [
      "to a folder under a pattern",
      ["/r/a.CR2", "/r/b.tif"],
      { destinationType: "copy", destinationPath: "/out", filenamePattern: counterOnly, useExistingFilenames: false },
      ["/out/001.dng", "/out/002.tif"],
    ],
    [
      "a backslash is part of a file name",
      ["/r/a\\b.jpg"],
      { filenamePattern: counterOnly, useExistingFilenames: false },
      ["/r/001.jpg"],
    ],
    ["no extension", ["/r/scan"], {}, ["/r/scan.jpg"]],
    [
      "a photo at the top of the file system",
      ["/scan.jpg"],
      { filenamePattern: counterOnly, useExistingFilenames: false },
      ["/001.jpg"],
    ],
  ])("%s", (_what, photos, settings, expected) => {
    expect(batchTargets(roll({ photos, settings }), NOW)).toEqual(expected);
  });
});

describe("targetConflict", () => {
  it.each<[string, string[], string[], string | null]>([
    ["distinct new files", ["/r/a.jpg", "/r/b.jpg"], ["/o/a.jpg", "/o/b.jpg"], null],
    ["photos tagged where they are", ["/r/a.jpg", "/r/b.jpg"], ["/r/a.jpg", "/r/b.jpg"], null],
    [
      "two photos of one name from two folders into one folder",
      ["/r1/a.jpg", "/r2/a.jpg"],
      ["/o/a.jpg", "/o/a.jpg"],
      "Two photos would be written to the same file /o/a.jpg: /r1/a.jpg and /r2/a.jpg",
    ],
    [
      "a backslash is part of a name, not a separator",
      ["/r/a\\b.jpg", "/r/a/b.jpg"],
      ["/o/a\\b.jpg", "/o/a/b.jpg"],
      null,
    ],
    [
      'the same file through ".."',
      ["/r/a.CR2", "/r/a.NEF"],
      ["/r/a.dng", "/r/sub/../a.dng"],
      "Two photos would be written to the same file /r/sub/../a.dng: /r/a.CR2 and /r/a.NEF",
    ],
    [
      "the same file by another spelling",
      ["/r/a.CR2", "/r/a.NEF"],
      ["/r/a.dng", "/r//./a.dng"],
      "Two photos would be written to the same file /r//./a.dng: /r/a.CR2 and /r/a.NEF",
    ],
    [
      "a counter name that is another photo",
      ["/r/002.jpg", "/r/x.jpg"],
      ["/r/001.jpg", "/r/002.jpg"],
      "The file written for /r/x.jpg would replace /r/002.jpg, another photo of this roll",
    ],
    [
      "a DNG beside its raw that is another photo",
      ["/r/a.dng", "/r/a.NEF"],
      ["/r/a.dng", "/r/a.dng"],
      "Two photos would be written to the same file /r/a.dng: /r/a.dng and /r/a.NEF",
    ],
  ])("%s", (_what, photos, targets, expected) => {
    expect(targetConflict(photos, targets)).toBe(expected);
  });

  it("knows a photo that is its own target", () => {
    expect(isOwnTarget("/r/a.jpg", "/r/a.jpg")).toBe(true);
    expect(isOwnTarget("/r/a.jpg", "/r/./a.jpg")).toBe(true);
    expect(isOwnTarget("/r/a.jpg", "/o/a.jpg")).toBe(false);
  });
});

describe("the names a roll's new files get", () => {
  it.each<[string, string]>([
    ["/r/scan.tif", ".tif"],
    ["/r/SCAN.TIFF", ".TIFF"],
    ["/r/IMG_1.CR2", ".dng"],
    ["/r/noextension", ".jpg"],
    ["/r/.hidden", ".hidden"],
  ])("%s is written as %s", (photo, extension) => {
    expect(targetExtension(photo)).toBe(extension);
  });

  // The back end's copy and rename read the same table (tests/core/files/file_names_test.cpp).
  it.each(BLANK_NAMES.cases)("$name blank: $blank ($why)", ({ name, blank }) => {
    expect(isBlankName(name)).toBe(blank);
  });

  it.each<[string, string[], string[], string | null]>([
    ["names with letters", ["/a/x.jpg", "/b/y.jpg"], ["/out/x.jpg", "/out/y.jpg"], null],
    [
      "a copy named only by a blank",
      ["/a/x.jpg", "/a/ .jpg"],
      ["/out/x.jpg", "/out/ .jpg"],
      'The file name " .jpg" is only dots or blanks: add a tag or a text with a letter or digit to the pattern',
    ],
    ["a photo with such a name tagged where it is", ["/a/ .jpg"], ["/a/ .jpg"], null],
    [
      "two photos of one name from two folders copied into one",
      ["/a/x.jpg", "/b/x.jpg"],
      ["/out/x.jpg", "/out/x.jpg"],
      "Two photos would be written to the same file /out/x.jpg: /a/x.jpg and /b/x.jpg",
    ],
  ])("%s", (_what, photos, targets, problem) => {
    expect(namingProblem(photos, targets)).toBe(problem);
  });
});

describe("samePathKey reads a path as the file system does", () => {
  it.each([
    ["/r/a.jpg", "/r/a.jpg"],
    ["/r//./a.jpg", "/r/a.jpg"],
    ["/r/sub/../a.jpg", "/r/a.jpg"],
    ["/../r/a.jpg", "/r/a.jpg"],
    ["/r/out/", "/r/out"],
    ["/r\\a.jpg", "/r\\a.jpg"],
    ["C:\\r\\a.jpg", "C:\\r\\a.jpg"],
    ["../r/./a.jpg", "../r/a.jpg"],
    ["/", "/"],
  ])("%s", (path, key) => {
    expect(samePathKey(path)).toBe(key);
  });
});
