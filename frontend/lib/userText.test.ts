import { describe, expect, it } from "vitest";
import { shownText } from "./userText";

describe("shownText", () => {
  it.each([
    { name: "a plain name stays", text: "Nikon F3", shown: "Nikon F3" },
    { name: "an override no longer turns the extension round", text: "\u202Egpj.exe", shown: "gpj.exe" },
    {
      name: "embeddings and isolates go, with their pops",
      text: "a\u202Ab\u202Cc\u2067d\u2069e\u202Bf\u202Dg",
      shown: "abcdefg",
    },
    {
      name: "right-to-left letters and the marks stay",
      text: "\u05E9\u05DC\u05D5\u05DD \u200F50mm",
      shown: "\u05E9\u05DC\u05D5\u05DD \u200F50mm",
    },
    { name: "empty stays empty", text: "", shown: "" },
  ])("$name", ({ text, shown }) => {
    expect(shownText(text)).toBe(shown);
  });
});
