import { describe, expect, it } from "vitest";
import { causeFirst, withNoteAfterCause } from "./batchErrorText";

describe("causeFirst", () => {
  it.each([
    [
      "ExifTool's error under its warnings",
      "ExifTool error for /r/a.jpg: \nWarning: Sorry, LightValue is not writable\nWarning: other\nError: Not a valid JPG - /r/a.jpg\n",
      "ExifTool error for /r/a.jpg: \nError: Not a valid JPG - /r/a.jpg\nWarning: Sorry, LightValue is not writable\nWarning: other\n",
    ],
    [
      "ExifTool's first warning on the back end's line",
      "ExifTool error for /r/a.jpg: Warning: one\nWarning: two\nError: Not a valid JPG - /r/a.jpg",
      "ExifTool error for /r/a.jpg: \nError: Not a valid JPG - /r/a.jpg\nWarning: one\nWarning: two",
    ],
    ["a text without warnings", "Error: Failed to copy a.jpg: disk full", "Error: Failed to copy a.jpg: disk full"],
    [
      "no error line at all",
      "ExifTool error for /r/a.jpg: \nWarning: odd",
      "ExifTool error for /r/a.jpg: \nWarning: odd",
    ],
    [
      "a name that holds the word is no cause",
      "Nothing was written:\n/r/Error: x.jpg: not a file",
      "Nothing was written:\n/r/Error: x.jpg: not a file",
    ],
  ])("%s", (_what, text, shown) => {
    expect(causeFirst(text)).toBe(shown);
  });
});

describe("withNoteAfterCause", () => {
  it.each([
    [
      "under ExifTool's cause, above its warnings",
      "ExifTool error for /r/a.jpg: \nWarning: one\nError: Corrupted JPEG image - /r/a.jpg\n",
      "ExifTool error for /r/a.jpg: \nError: Corrupted JPEG image - /r/a.jpg\nNo photo was written.\nWarning: one",
    ],
    [
      "after a one-line failure",
      "Error: Failed to copy a.jpg: disk full",
      "Error: Failed to copy a.jpg: disk full\nNo photo was written.",
    ],
  ])("%s", (_what, text, shown) => {
    expect(withNoteAfterCause(text, "No photo was written.")).toBe(shown);
  });
});
