import { describe, expect, it } from "vitest";
import { namesAndMore } from "./nameList";

describe("namesAndMore", () => {
  it.each<[string[], number | undefined, string]>([
    [[], undefined, ""],
    [["a.jpg"], undefined, "a.jpg"],
    [["a.jpg", "b.jpg", "c.jpg"], undefined, "a.jpg, b.jpg, c.jpg"],
    [["a.jpg", "b.jpg", "c.jpg", "d.jpg"], undefined, "a.jpg, b.jpg, c.jpg and 1 more"],
    [["1", "2", "3", "4", "5", "6"], undefined, "1, 2, 3 and 3 more"],
    [["a", "b", "c"], 1, "a and 2 more"],
  ])("%j (%s shown) reads %j", (names, shown, text) => {
    expect(namesAndMore(names, shown)).toBe(text);
  });
});
