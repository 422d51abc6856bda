import { describe, expect, it, vi } from "vitest";
import { readStoredFlag, writeStoredFlag } from "./storedFlag";

const refused = () => {
  throw new Error("SecurityError");
};

describe("stored flags when the storage refuses", () => {
  it.each([false, true])("a refused read yields %s when asked to", (ifUnreadable) => {
    expect(readStoredFlag("some-flag", refused, ifUnreadable)).toBe(ifUnreadable);
  });

  it("hands a refused write to its handler", () => {
    const onRefused = vi.fn();
    writeStoredFlag("some-flag", true, refused, onRefused);
    expect(onRefused).toHaveBeenCalledWith(expect.objectContaining({ message: "SecurityError" }));
  });
});
