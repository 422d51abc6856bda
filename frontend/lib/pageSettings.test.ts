import { describe, expect, it } from "vitest";
import { readPageSettings } from "./pageSettings";

const FONT_PATH = "/css2?family=Lato:wght@300;400;700;900&display=swap";

function docWith(tags: Record<string, string>) {
  const doc = document.implementation.createHTMLDocument("page");
  for (const [name, content] of Object.entries(tags)) {
    const meta = doc.createElement("meta");
    meta.name = name;
    meta.content = content;
    doc.head.append(meta);
  }
  return doc;
}

describe("readPageSettings", () => {
  it.each<[string, Record<string, string>, string, string]>([
    ["no tags: the built-in addresses", {}, "https://grainledger.app", `https://fonts.googleapis.com${FONT_PATH}`],
    [
      "the host's settings",
      {
        "grainledger-website-url": "http://127.0.0.1:4000/",
        "grainledger-web-font-origin": "https://fonts.example.org",
      },
      "http://127.0.0.1:4000",
      `https://fonts.example.org${FONT_PATH}`,
    ],
    [
      "plain http off this machine, or another scheme, is not taken",
      { "grainledger-website-url": "http://example.org", "grainledger-web-font-origin": "javascript:alert(1)" },
      "https://grainledger.app",
      `https://fonts.googleapis.com${FONT_PATH}`,
    ],
  ])("%s", (_what, tags, website, font) => {
    expect(readPageSettings(docWith(tags))).toEqual({ websiteUrl: website, webFontStylesheet: font });
  });
});
