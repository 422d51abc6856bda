import { describe, expect, it } from "vitest";
import { combineMakeModel, extensionOf, fileNameOf, joinFolderPath, joinPath, splitPath, stemOf } from "./paths";
import { isProprietaryRaw, PROPRIETARY_RAW_EXTENSIONS } from "./rawFormats";

describe("splitPath", () => {
  it.each([
    // "\\" is part of a file name here, never a separator.
    ["/scans/a\\b.tif", { directory: "/scans", filename: "a\\b.tif", usesWindowsSeparators: false }],
    ["C:\\Scans\\roll.tif", { directory: "", filename: "C:\\Scans\\roll.tif", usesWindowsSeparators: false }],
    ["/r/a b/IMG 1.jpg", { directory: "/r/a b", filename: "IMG 1.jpg", usesWindowsSeparators: false }],
    ["photo.jpg", { directory: "", filename: "photo.jpg", usesWindowsSeparators: false }],
    ["/scan.jpg", { directory: "", filename: "scan.jpg", usesWindowsSeparators: false }],
    ["/roll/", { directory: "/roll", filename: "", usesWindowsSeparators: false }],
  ])("%s", (path, expected) => {
    expect(splitPath(path)).toEqual(expected);
  });
});

describe("joining", () => {
  it.each([
    ["/r", "a.jpg", false, "/r/a.jpg"],
    ["C:/Scans", "a.jpg", true, "C:\\Scans\\a.jpg"],
    ["", "a.jpg", false, "a.jpg"],
  ])("joinPath(%s, %s, %s) is %s", (dir, name, win, expected) => {
    expect(joinPath(dir, name, win)).toBe(expected);
  });

  it.each([
    ["/Volumes/Out/", "a.jpg", "/Volumes/Out/a.jpg"],
    ["/Volumes/Out", "a.jpg", "/Volumes/Out/a.jpg"],
    ["/out/x\\", "a.jpg", "/out/x\\/a.jpg"],
    ["", "a.jpg", "a.jpg"],
  ])("joinFolderPath(%s, %s) is %s", (dir, name, expected) => {
    expect(joinFolderPath(dir, name)).toBe(expected);
  });

  it.each([
    ["/r/IMG_1.CR2", "IMG_1.CR2"],
    ["/r/", "/r/"],
  ])("fileNameOf(%s) is %s", (path, expected) => {
    expect(fileNameOf(path)).toBe(expected);
  });
});

describe("names", () => {
  it.each([
    ["Nikon", "Nikon F3", "Nikon F3"],
    ["Canon", "AE-1", "Canon AE-1"],
    ["", "AE-1", "AE-1"],
    ["Leica", "", "Leica"],
    ["", "", ""],
    [" nikon ", "NIKON FM2", "NIKON FM2"],
  ])("combineMakeModel(%s, %s) is %s", (make, model, expected) => {
    expect(combineMakeModel(make, model)).toBe(expected);
  });

  it.each([
    ["roll.01.tif", "roll.01", ".tif"],
    ["IMG_7.JPG", "IMG_7", ".JPG"],
    ["noext", "noext", ""],
    ["trailing.", "trailing.", ""],
  ])("%s splits into %s and %s", (name, stem, ext) => {
    expect([stemOf(name), extensionOf(name)]).toEqual([stem, ext]);
  });
});

describe("isProprietaryRaw", () => {
  it("knows the 37 converted formats", () => {
    expect(PROPRIETARY_RAW_EXTENSIONS).toHaveLength(37);
  });
  it.each([
    ["/r/IMG_1.CR2", true],
    ["/r/x.nef", true],
    ["/r/scan.DNG", false],
    ["/r/old.crw", false],
    ["/r/photo.jpg", false],
    ["/r/raw", false],
    ["/r.nef/file", false],
  ])("%s: %s", (path, expected) => {
    expect(isProprietaryRaw(path)).toBe(expected);
  });
});
