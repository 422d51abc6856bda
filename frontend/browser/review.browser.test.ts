// The review step in Chromium against the real back end and the real ExifTool: the step is
// mounted alone, on a page of its own under the server's address, with the records of a roll
// of real photos made in the test's folder, and used as a user would. The tags are read back
// with `exiftool -j`; targets and copies are checked on disk.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { eventually, invokeCli, launchBrowser, makeTempHome, readDebugLog, screenshots, startServer, type Server, type TempHome } from "./harness";
import { buildReviewPage, openReviewStep, type PageOptions } from "./reviewPage";

let browserHome: TempHome;
let browser: Browser;
let pageDir: string;
let server: Server | null = null;
let context: BrowserContext | null = null;

beforeAll(async () => {
  browserHome = makeTempHome();
  [browser, pageDir] = await Promise.all([launchBrowser(browserHome), buildReviewPage()]);
});

afterAll(async () => {
  await browser?.close();
  browserHome?.remove();
});

afterEach(async () => {
  await context?.close();
  context = null;
  await server?.stop();
  server = null;
});

/** A server whose PATH starts with the test's own bin folder: a recording `xdg-open`, and,
 * when asked, an `exiftool` that takes its time before running the real one. */
async function start(options: { slowExifTool?: boolean; debugLog?: boolean } = {}): Promise<Server> {
  const home = makeTempHome();
  const bin = join(home.root, "bin");
  mkdirSync(bin);
  const script = (name: string, body: string) => {
    writeFileSync(join(bin, name), `#!/bin/sh\n${body}\n`);
    chmodSync(join(bin, name), 0o755);
  };
  script("xdg-open", `printf '%s\\n' "$@" >> "${join(home.root, "opened.txt")}"`);
  if (options.slowExifTool) script("exiftool", 'sleep 0.6\nexec /usr/bin/exiftool "$@"');
  home.env.PATH = `${bin}:${home.env.PATH}`;
  if (options.debugLog) await invokeCli(home, "enable_debug_logging");
  return startServer(home);
}

async function openStep(server: Server, roll: object, options: PageOptions = {}): Promise<Page> {
  const opened = await openReviewStep(browser, server, pageDir, roll, options);
  context = opened.context;
  return opened.page;
}

/** Real photos: JPEGs and TIFFs drawn by ImageMagick; any other name gets bytes no tool reads. */
function makePhotos(folder: string, names: string[]): string[] {
  mkdirSync(folder, { recursive: true });
  return names.map((name, i) => {
    const path = join(folder, name);
    if (/\.(jpe?g|tiff?)$/i.test(name)) execFileSync("convert", ["-size", "60x40", `xc:rgb(${30 + i * 40},90,${200 - i * 30})`, path]);
    else writeFileSync(path, "not a photo at all");
    return path;
  });
}

type Tags = Record<string, string | number | undefined>;

function readTags(paths: string[]): Tags[] {
  const out = execFileSync("exiftool", ["-j", "-G1", "-n", ...paths], { encoding: "utf8" });
  return JSON.parse(out) as Tags[];
}

const FILM = { manufacturer: "Kodak", film_name: "Portra 400", iso: "400", format: "35mm", film_stock_type: "Colour Negative (C-41)" };
const CAMERA = { manufacturer: "Nikon", model: "F3", serial: "1234567", camera_type: "35mm", supported_frame_sizes: [] };
const NO_LENS = { mode: "none", availableLenses: [], lensAssignments: {} };
const SETTINGS = {
  destinationType: "overwrite",
  filenamePattern: [{ id: "counter-1", type: "tag", value: "COUNTER" }],
  counterPadding: 3,
  dateFormat: "YYYY-MM-DD",
  useCustomDate: false,
  customDateFormat: "",
  replaceDashes: false,
  dateValue: "custom_date",
  customDateValue: "2025-10-17",
  useExistingFilenames: true,
};

function singleLens(fields: Record<string, string>) {
  const empty = ["name", "lensName", "manufacturer", "model", "focalMin", "focalMax", "focalLength", "focalLengthMin", "focalLengthMax", "apertureMax", "apertureMin", "maxAperture", "lensSerial"];
  return { mode: "single", singleLens: { ...Object.fromEntries(empty.map((k) => [k, ""])), ...fields }, availableLenses: [], lensAssignments: {} };
}

function rollOf(photos: string[], changes: Record<string, unknown> = {}, settings: Record<string, unknown> = {}) {
  return { photos, scanDates: {}, filmData: FILM, cameraData: CAMERA, lensData: NO_LENS, ...changes, destinationSettings: { ...SETTINGS, ...settings } };
}

async function applyAndWait(page: Page, outcome: "#review-success-container" | "#review-error-box") {
  await page.getByRole("button", { name: "Apply Metadata →" }).click();
  await page.locator(outcome).waitFor({ timeout: 30_000 });
}

const listing = (folder: string) => readdirSync(folder).sort();

describe("the review step", () => {
  it("tags a roll in place with a custom date and one prime lens, one second apart, leaving no other file", async () => {
    server = await start({ slowExifTool: true });
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["frame 01.jpg", "frame 02.jpg", "frame 03.tif"]);
    const lens = singleLens({ name: "Nikkor", manufacturer: "Nikon", focalLength: "50", maxAperture: "1.8", lensSerial: "555" });
    const page = await openStep(server, rollOf(photos, { lensData: lens }));
    expect(await page.locator("#review-step-header").innerText()).toContain("Review your settings and apply metadata to 3 photos");
    expect(await page.locator("#review-summary-lenses").innerText()).toBe("Lenses\nNikkor\n50mm • f/1.8");
    await screenshots(page, "review-summary");

    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    await page.locator("#review-progress-indicator").waitFor();
    expect(await page.locator("#review-apply-button").innerText()).toBe("Processing...");
    expect(await page.locator("#review-back-button").isDisabled()).toBe(true);
    await page.locator(".review-progress-indicator__message").getByText("frame 02.jpg").waitFor();
    await screenshots(page, "review-progress");
    await page.locator("#review-success-container").waitFor({ timeout: 30_000 });
    expect(await page.locator(".success-header").innerText()).toContain("3 photos have been successfully processed");
    expect(await page.locator("#review-apply-button").count()).toBe(0);
    // The pile shows the cached previews of what was written.
    await eventually("the previews in the pile", async () => (await page.locator(".review-stack-card__image").count()) === 3);
    await page.waitForTimeout(1200);
    await screenshots(page, "review-success");

    expect(listing(folder)).toEqual(["frame 01.jpg", "frame 02.jpg", "frame 03.tif"]);
    const tags = readTags(photos);
    expect(tags.map((t) => t["ExifIFD:DateTimeOriginal"])).toEqual(["2025:10:17 00:00:00", "2025:10:17 00:00:01", "2025:10:17 00:00:02"]);
    for (const t of tags) {
      expect(t).toMatchObject({
        "IFD0:Make": "Nikon",
        "IFD0:Model": "Nikon F3",
        "ExifIFD:LensModel": "Nikkor 50mm ƒ/1.8",
        "ExifIFD:LensMake": "Nikon",
        "ExifIFD:LensSerialNumber": 555,
        "ExifIFD:FocalLength": 50,
        "ExifIFD:FocalLengthIn35mmFormat": 50,
        "ExifIFD:ISO": 400,
        "XMP-grainledger:FilmManufacturer": "Kodak",
        "XMP-grainledger:FilmName": "Portra 400",
        "XMP-grainledger:FilmFormat": "35mm",
        "XMP-grainledger:StockType": "Colour Negative (C-41)",
        "IPTC:Keywords": "Colour Negative (C-41)",
        "IPTC:Source": "Kodak Portra 400",
      });
      expect(t["ExifIFD:MaxApertureValue"]).toBeCloseTo(1.8, 5);
    }

    // Open Folder: the folder of the photos.
    await page.getByRole("button", { name: "Open Folder" }).click();
    await eventually("the folder opened", () => existsSync(join(server!.home.root, "opened.txt")));
    expect(readFileSync(join(server.home.root, "opened.txt"), "utf8").trim()).toBe(folder);
    await eventually("usage recorded", () => existsSync(join(server!.home.dataDir, "usage.json")));
    expect(readFileSync(join(server.home.dataDir, "usage.json"), "utf8")).toContain("nikon|f3|1234567");
    await page.getByRole("button", { name: "Finish & Start New Batch" }).click();
    await page.locator("#left-step").getByText("finished").waitFor();
  });

  it("copies into a folder under a pattern with a zoom lens and leaves the photos as they were", async () => {
    server = await start();
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.JPG"]);
    const before = photos.map((p) => readFileSync(p));
    const out = join(server.home.root, "out");
    const zoom = singleLens({ name: "Zoom-Nikkor", focalMin: "28", focalMax: "80", apertureMax: "3.5", apertureMin: "5.6" });
    const pattern = [
      { type: "tag", value: "FILM_NAME" },
      { type: "text", value: "_" },
      { type: "tag", value: "COUNTER" },
    ];
    const page = await openStep(
      server,
      rollOf(photos, { lensData: zoom }, { destinationType: "copy", destinationPath: out, filenamePattern: pattern, useExistingFilenames: false, replaceDashes: true }),
    );
    expect(await page.locator("#review-summary-destination").innerText()).toBe(
      `Destination\nCopy to new location\n${out}\nCustom filename pattern applied`,
    );
    await applyAndWait(page, "#review-success-container");
    expect(await page.locator("#review-success-destination").innerText()).toBe("DESTINATION\nCopied to new location\nFiles renamed");
    expect(listing(out)).toEqual(["Kodak-Portra-400_001.jpg", "Kodak-Portra-400_002.JPG"]);
    photos.forEach((p, i) => expect(readFileSync(p).equals(before[i])).toBe(true));
    const tags = readTags(listing(out).map((name) => join(out, name)));
    for (const t of tags) {
      expect(t["ExifIFD:LensModel"]).toBe("Zoom-Nikkor 28-80mm ƒ/3.5-5.6");
      expect(t["ExifIFD:MaxApertureValue"]).toBeCloseTo(3.5, 5);
      expect(t["ExifIFD:FocalLength"]).toBeUndefined();
      expect(t["ExifIFD:FocalLengthIn35mmFormat"]).toBeUndefined();
    }
    await page.getByRole("button", { name: "Open Folder" }).click();
    await eventually("the folder opened", () => existsSync(join(server!.home.root, "opened.txt")));
    expect(readFileSync(join(server.home.root, "opened.txt"), "utf8").trim()).toBe(out);
  });

  it("dates 'Today' by the page's clock at each photo's turn, across midnight", async () => {
    server = await start();
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    const page = await openStep(server, rollOf(photos, {}, { dateValue: "today" }), { fixedTime: new Date("2025-12-31T23:59:59Z") });
    await applyAndWait(page, "#review-success-container");
    expect(readTags(photos).map((t) => t["ExifIFD:DateTimeOriginal"])).toEqual([
      "2025:12:31 23:59:59",
      "2026:01:01 00:00:00",
      "2026:01:01 00:00:01",
    ]);
  });

  it("dates frames by their own days, undated frames following the frame before", async () => {
    server = await start({ debugLog: true });
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    const frameDates = { [photos[0]]: "2025-05-01", [photos[2]]: "2025-05-03" };
    const multiple = { mode: "multiple", availableLenses: [], lensAssignments: {} };
    const page = await openStep(server, rollOf(photos, { lensData: multiple }, { dateValue: "per_frame", frameDates }));
    await applyAndWait(page, "#review-success-container");
    expect(readTags(photos).map((t) => t["ExifIFD:DateTimeOriginal"])).toEqual([
      "2025:05:01 00:00:00",
      "2025:05:01 00:00:01",
      "2025:05:03 00:00:02",
    ]);
    const log = readDebugLog(server.home);
    expect(log).toContain("[1] Per-frame date 2025-05-01 + 1s → EXIF: 2025:05:01 00:00:01");
  });

  it("stops a single-lens batch at the first photo ExifTool refuses, and can start again", async () => {
    server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["a.jpg", "b.jpg", "c.jpg"]);
    writeFileSync(photos[1], "not a JPEG");
    const page = await openStep(server, rollOf(photos, { lensData: singleLens({ name: "Lens", focalLength: "50" }) }));
    await applyAndWait(page, "#review-error-box");
    const shown = await page.locator(".review-error-box__text").innerText();
    expect(shown.startsWith(`ExifTool error for ${photos[1]}: `)).toBe(true);
    await screenshots(page, "review-error");
    const [first, , third] = readTags(photos);
    expect(first["ExifIFD:DateTimeOriginal"]).toBe("2025:10:17 00:00:00");
    expect(third["IFD0:Make"]).toBeUndefined();
    expect(await page.locator("#review-summary-cards").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Apply Metadata →" }).isEnabled()).toBe(true);
  });

  it("counts a photo the multiple-lens mode could not write out and goes on", async () => {
    server = await start();
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    writeFileSync(photos[1], "not a JPEG");
    const strip = { name: "Summicron", lens_name: "Summicron", manufacturer: "Leica", model: "", focalMin: "50", apertureMax: "2", lensSerial: "", icon: "" };
    const multiple = { mode: "multiple", availableLenses: [strip], lensAssignments: { "0": strip, "1": strip, "2": strip } };
    const page = await openStep(server, rollOf(photos, { lensData: multiple }));
    await applyAndWait(page, "#review-success-container");
    expect(await page.locator(".success-header").innerText()).toContain("2 photos have been successfully processed");
    expect(await page.locator("#review-success-failures").innerText()).toMatch(
      new RegExp(`^⚠ 1 photo could not be written\\nFirst error: ExifTool error for ${photos[1]}: `),
    );
    expect(await page.locator(".review-stack-card").count()).toBe(2);
    expect(readTags([photos[0], photos[2]]).map((t) => t["ExifIFD:LensModel"])).toEqual(["Summicron 50mm ƒ/2", "Summicron 50mm ƒ/2"]);
    await screenshots(page, "review-success-failures");
  });

  it("stops at a failing conversion before any photo is copied", async () => {
    server = await start({ debugLog: true });
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.NEF", "c.jpg"]);
    const out = join(server.home.root, "out");
    const page = await openStep(server, rollOf(photos, {}, { destinationType: "copy", destinationPath: out }));
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toMatch(/^Error: Failed to convert b\.NEF to DNG: /);
    // Only what the conversion itself left: no copy was made.
    expect(existsSync(out) ? listing(out).filter((name) => name !== "b.dng") : []).toEqual([]);
    expect(readDebugLog(server.home)).toContain(`Failed to convert ${photos[1]}: `);
  });

  it("loses nothing to a target that is its own photo, another photo or two photos' target", async () => {
    server = await start();
    const roll = join(server.home.root, "roll");
    const photos = makePhotos(roll, ["a.jpg", "b.jpg"]);
    // The photos' own folder as the destination: tagged where they are, no copy.
    let page = await openStep(server, rollOf(photos, {}, { destinationType: "copy", destinationPath: roll }));
    await applyAndWait(page, "#review-success-container");
    expect(listing(roll)).toEqual(["a.jpg", "b.jpg"]);
    expect(readTags(photos).map((t) => t["ExifIFD:DateTimeOriginal"])).toEqual(["2025:10:17 00:00:00", "2025:10:17 00:00:01"]);
    await context!.close();

    // Two photos named alike from two folders into one folder.
    const other = makePhotos(join(server.home.root, "other"), ["a.jpg"]);
    const out = join(server.home.root, "out");
    page = await openStep(server, rollOf([photos[0], other[0]], {}, { destinationType: "copy", destinationPath: out }));
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toBe(
      `Error: Two photos would be written to the same file ${join(out, "a.jpg")}: ${photos[0]} and ${other[0]}`,
    );
    expect(existsSync(out)).toBe(false);
    await context!.close();

    // Counter names beside the photos that are the photos of the roll.
    const counted = makePhotos(join(server.home.root, "counted"), ["002.jpg", "x.jpg"]);
    const before = counted.map((p) => readFileSync(p));
    page = await openStep(server, rollOf(counted, {}, { useExistingFilenames: false }));
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toBe(
      `Error: The file written for ${counted[1]} would replace ${counted[0]}, another photo of this roll`,
    );
    expect(listing(join(server.home.root, "counted"))).toEqual(["002.jpg", "x.jpg"]);
    counted.forEach((p, i) => expect(readFileSync(p).equals(before[i])).toBe(true));
  });
});
