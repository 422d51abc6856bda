import { afterEach, describe, expect, it } from "vitest";
import { loadLato } from "./webFont";

const SHEET = "https://fonts.example/css2?family=Lato";
const links = () => [...document.head.querySelectorAll("link")].map((l) => l.href);

afterEach(() => document.head.replaceChildren());

describe("loadLato", () => {
  it("asks the web-font service nothing when Lato is installed", async () => {
    const asked: string[] = [];
    const result = await loadLato(SHEET, document, async (source) => void asked.push(source));
    expect(result).toBe("local");
    expect(asked).toEqual(['local("Lato Regular"), local("Lato-Regular"), local("Lato")']);
    expect(links()).toEqual([]);
  });

  it("adds the web-font stylesheet when no installed Lato loads", async () => {
    const result = await loadLato(SHEET, document, () => Promise.reject(new Error("NetworkError")));
    expect(result).toBe("web");
    expect(links()).toEqual([SHEET]);
  });
});
