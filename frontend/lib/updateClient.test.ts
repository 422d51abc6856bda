import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createPlatform } from "../bridge/platform";
import { createFakeHost } from "../testing/fakeHost";
import { buildStampText, BUILD_TEXT } from "../app/BuildStamp";
import { downloadUpdate, formatReleaseDate, formatReleaseSize } from "./updateClient";

describe("release texts", () => {
  it.each([
    [null, ""],
    [0, ""],
    [-5, ""],
    [1_048_576, "1.0 MB"],
    [12.34 * 1_048_576, "12.3 MB"],
    [99.96 * 1_048_576, "100.0 MB"],
    [100 * 1_048_576, "100 MB"],
    [157.6 * 1_048_576, "158 MB"],
  ])("size %s is %j", (bytes, text) => {
    expect(formatReleaseSize(bytes)).toBe(text);
  });

  // West of UTC, where the UTC midnight of a date-only text is still the day before.
  const savedZone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = "America/Los_Angeles";
  });
  afterAll(() => {
    process.env.TZ = savedZone;
  });

  it.each([
    [null, ""],
    ["", ""],
    ["soon", "soon"],
    ["2026-09-27", "Sep 27, 2026"],
    ["2026-01-01", "Jan 1, 2026"],
    ["2026-09-27T20:00:00Z", "Sep 27, 2026"],
    ["2026-09-27T03:00:00Z", "Sep 26, 2026"],
  ])("date %j is %j", (text, shown) => {
    expect(formatReleaseDate(text, "en-US")).toBe(shown);
  });

  it("stamps the version before the build", () => {
    expect(BUILD_TEXT).toMatch(/^\d{4}-\d{2}-\d{2} ([0-9a-f]{7,}|unknown)$/);
    expect(buildStampText("0.1.0")).toBe(`v0.1.0 · ${BUILD_TEXT}`);
    expect(buildStampText("")).toBe(BUILD_TEXT);
  });
});

describe("downloadUpdate", () => {
  const release = { version: "0.2.0", download_url: "https://example.invalid/a.AppImage", sha256: "ab" };

  it("follows the progress from before the download until it ends, however it ends", async () => {
    for (const fails of [false, true]) {
      const host = createFakeHost();
      const seen: (number | null | undefined)[] = [];
      let args: Record<string, unknown> = {};
      host.handle("download_update", (given) => {
        args = given;
        host.emit("update-download-progress", { received: 1, total: 2, percent: 50, filename: "a" });
        if (fails) throw "Download failed: refused";
        return "/home/u/Downloads/a.AppImage";
      });
      const platform = createPlatform(host.transport);
      const outcome = downloadUpdate(platform, release, (p) => seen.push(p.percent));
      if (fails) await expect(outcome).rejects.toBe("Download failed: refused");
      else await expect(outcome).resolves.toBe("/home/u/Downloads/a.AppImage");
      host.emit("update-download-progress", { received: 2, total: 2, percent: 100, filename: "a" });
      expect(seen).toEqual([50]);
      expect(args).toEqual({ url: release.download_url, filename: null, sha256: "ab", size: null });
    }
  });

  it.each([
    { what: "a size", given: { filename: "GrainLedger.AppImage", size: 300_000 }, size: 300_000 },
    { what: "a size of no bytes", given: { size: 0 }, size: 0 },
    { what: "a null size", given: { size: null }, size: null },
    { what: "no size", given: {}, size: null },
  ])("hands the release's size to the back end: $what", async ({ given, size }) => {
    const host = createFakeHost();
    let args: Record<string, unknown> = {};
    host.handle("download_update", (sent) => {
      args = sent;
      return "/home/u/Downloads/a.AppImage";
    });
    await downloadUpdate(createPlatform(host.transport), { ...release, ...given });
    expect(args.size).toBe(size);
    expect(Object.keys(args)).toContain("size");
  });
});
