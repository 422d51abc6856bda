import { describe, expect, it } from "vitest";
import { logChunks } from "./logChunks";

describe("logChunks", () => {
  it.each<[string, number, [string, number][]]>([
    ["", 2, []],
    ["one\n", 2, [["one", 1]]],
    ["one", 2, [["one", 1]]],
    [
      "a\nb\nc\n",
      2,
      [
        ["a\nb", 2],
        ["c", 1],
      ],
    ],
    [
      "a\nb\nc\nd",
      2,
      [
        ["a\nb", 2],
        ["c\nd", 2],
      ],
    ],
    [
      "a\n\nb\n",
      2,
      [
        ["a\n", 2],
        ["b", 1],
      ],
    ],
    ["\n", 2, [["", 1]]],
  ])("%j in blocks of %i", (text, per, expected) => {
    expect(logChunks(text, per).map((c) => [c.text, c.lines])).toEqual(expected);
  });

  it("keeps every character but the newlines between blocks", () => {
    const text = Array.from({ length: 2503 }, (_, i) => `[t] line ${i}`).join("\n") + "\n";
    const chunks = logChunks(text, 1000);
    expect(chunks.map((c) => c.lines)).toEqual([1000, 1000, 503]);
    expect(chunks.map((c) => c.text).join("\n") + "\n").toBe(text);
  });
});
