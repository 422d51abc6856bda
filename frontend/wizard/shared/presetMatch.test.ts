import { describe, expect, it } from "vitest";
import { findSameNamedOrKeyed } from "./presetMatch";

interface Stored {
  id: string;
  name: string;
  key: string;
}

const LIST: Stored[] = [
  { id: "a", name: "Portra 400", key: "kodak|portra" },
  { id: "b", name: "HP5", key: "ilford|hp5" },
  { id: "c", name: "Nameless", key: "" },
];

describe("findSameNamedOrKeyed", () => {
  it.each([
    { what: "the name, whatever its case", name: "PORTRA 400", key: "ilford|hp5", id: "a" },
    { what: "the key when no name matches", name: "new", key: "ilford|hp5", id: "b" },
    { what: "nothing when neither matches", name: "new", key: "fuji|velvia", id: null },
    { what: "nothing for an empty key, even beside a preset without one", name: "new", key: "", id: null },
    { what: "no partial name", name: "Portra", key: "x", id: null },
  ])("matches $what", ({ name, key, id }) => {
    expect(findSameNamedOrKeyed(LIST, name, key, (p) => p.key)?.id ?? null).toBe(id);
  });
});
