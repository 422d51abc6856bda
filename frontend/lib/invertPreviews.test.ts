import { afterEach, describe, expect, it } from "vitest";
import { INVERT_PREVIEWS_KEY, readInvertPreviews, writeInvertPreviews } from "./invertPreviews";

afterEach(() => window.localStorage.clear());

const unreachable = () => {
  throw new Error("SecurityError");
};

describe("invert previews storage", () => {
  it.each([
    [null, false],
    ["true", true],
    ["false", false],
    ["TRUE", false],
  ])("stored %s reads %s", (stored, on) => {
    if (stored !== null) window.localStorage.setItem(INVERT_PREVIEWS_KEY, stored);
    expect(readInvertPreviews()).toBe(on);
  });

  it("writes true and false under its key", () => {
    writeInvertPreviews(true);
    expect(window.localStorage.getItem("filmstrip-invert-previews")).toBe("true");
    writeInvertPreviews(false);
    expect(window.localStorage.getItem("filmstrip-invert-previews")).toBe("false");
  });

  it("reads off and writes nothing when storage cannot be reached", () => {
    expect(readInvertPreviews(unreachable)).toBe(false);
    expect(() => writeInvertPreviews(true, unreachable)).not.toThrow();
  });
});
