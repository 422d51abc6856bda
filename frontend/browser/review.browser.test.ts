// The review step in Chromium against the real back end and the real ExifTool: the step is
// mounted alone, on a page of its own under the server's address, with the records of a roll
// of real photos made in the test's folder, and used as a user would. The tags are read back
// with `exiftool -j`; targets and copies are checked on disk.
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import {
  eventually,
  invokeCli,
  makeTempHome,
  readDebugLog,
  screenshots,
  startTestServer,
  type Server,
} from "./harness";
import { buildReviewPage, openReviewStep, originalTimes, readTags, type PageOptions } from "./reviewPage";
import { stepPageForFile } from "./stepPage";
import { counterOnly, NIKON_F3, PORTRA_400, SETTINGS, singleLensData } from "../lib/rollTags/testRoll";

let browser: Browser;
let pageDir: string;
let context: BrowserContext | null = null;
stepPageForFile(buildReviewPage, (b, dir) => ([browser, pageDir] = [b, dir]));

afterEach(async () => {
  await context?.close();
  context = null;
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
  return startTestServer(home);
}

async function openStep(server: Server, roll: object, options: PageOptions = {}): Promise<Page> {
  const opened = await openReviewStep(browser, server, pageDir, roll, options);
  context = opened.context;
  return opened.page;
}

/** Real photos: JPEGs and TIFFs drawn by ImageMagick; any other name gets the first bytes of
 * a TIFF-based camera-raw file and nothing a decoder can read. */
function makePhotos(folder: string, names: string[]): string[] {
  mkdirSync(folder, { recursive: true });
  return names.map((name, i) => {
    const path = join(folder, name);
    if (/\.(jpe?g|tiff?)$/i.test(name))
      execFileSync("convert", ["-size", "60x40", `xc:rgb(${30 + i * 40},90,${200 - i * 30})`, path]);
    // As large as a raw must be to pass the check before writing (64 KiB), and no raw inside.
    else writeFileSync(path, "II*\0 and no raw data after it".padEnd(64 * 1024, "."));
    return path;
  });
}

/** Turns a photo into one that starts as a JPEG does and that ExifTool then refuses. */
const corruptJpeg = (path: string) =>
  writeFileSync(path, Buffer.from("\xFF\xD8\xFF not a JPEG after its first bytes", "latin1"));

const NO_LENS = { mode: "none", availableLenses: [], lensAssignments: {} };

function rollOf(photos: string[], changes: Record<string, unknown> = {}, settings: Record<string, unknown> = {}) {
  return {
    photos,
    scanDates: {},
    filmData: PORTRA_400,
    cameraData: NIKON_F3,
    lensData: NO_LENS,
    ...changes,
    destinationSettings: { ...SETTINGS, filenamePattern: counterOnly, ...settings },
  };
}

/** Waits until the summary cards have finished coming in. */
const cardsShown = (page: Page) =>
  page
    .locator("#review-summary-cards")
    .evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));

async function applyAndWait(page: Page, outcome: "#review-success-container" | "#review-error-box") {
  await page.getByRole("button", { name: "Apply Metadata →" }).click();
  await page.locator(outcome).waitFor({ timeout: 30_000 });
}

const listing = (folder: string) => readdirSync(folder).sort();

describe("the review step", () => {
  it("tags a roll in place with a custom date and one prime lens, one second apart, leaving no other file", async () => {
    const server = await start({ slowExifTool: true });
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["frame 01.jpg", "frame 02.jpg", "frame 03.tif"]);
    const lens = singleLensData({
      name: "Nikkor",
      manufacturer: "Nikon",
      focalLength: "50",
      maxAperture: "1.8",
      lensSerial: "555",
    });
    const page = await openStep(server, rollOf(photos, { lensData: lens }));
    expect(await page.locator("#review-step-header").innerText()).toContain(
      "Review your settings and apply metadata to 3 photos",
    );
    // The lens under the name its photos get, over its numbers.
    expect(await page.locator("#review-summary-lenses").innerText()).toBe("Lenses\nNikkor 50mm ƒ/1.8\n50mm • f/1.8");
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
    await eventually(
      "the previews in the pile",
      async () => (await page.locator(".review-stack-card__image").count()) === 3,
    );
    await page.waitForTimeout(1200);
    await screenshots(page, "review-success");

    expect(listing(folder)).toEqual(["frame 01.jpg", "frame 02.jpg", "frame 03.tif"]);
    const tags = readTags(photos);
    expect(originalTimes(tags)).toEqual(["2025:10:17 00:00:00", "2025:10:17 00:00:01", "2025:10:17 00:00:02"]);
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
    await eventually("the folder opened", () => existsSync(join(server.home.root, "opened.txt")));
    expect(readFileSync(join(server.home.root, "opened.txt"), "utf8").trim()).toBe(folder);
    await eventually("usage recorded", () => existsSync(join(server.home.dataDir, "usage.json")));
    expect(readFileSync(join(server.home.dataDir, "usage.json"), "utf8")).toContain("nikon|f3|1234567");
    await page.getByRole("button", { name: "Finish & Start New Batch" }).click();
    await page.locator("#left-step").getByText("finished").waitFor();
  });

  it("copies into a folder under a pattern with a zoom lens and leaves the photos as they were", async () => {
    const server = await start();
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.JPG"]);
    const before = photos.map((p) => readFileSync(p));
    const out = join(server.home.root, "out");
    const zoom = singleLensData({
      name: "Zoom-Nikkor",
      focalMin: "28",
      focalMax: "80",
      apertureMax: "3.5",
      apertureMin: "5.6",
    });
    const pattern = [
      { type: "tag", value: "FILM_NAME" },
      { type: "text", value: "_" },
      { type: "tag", value: "COUNTER" },
    ];
    const page = await openStep(
      server,
      rollOf(
        photos,
        { lensData: zoom },
        {
          destinationType: "copy",
          destinationPath: out,
          filenamePattern: pattern,
          useExistingFilenames: false,
          replaceDashes: true,
        },
      ),
    );
    expect(await page.locator("#review-summary-destination").innerText()).toBe(
      `Destination\nCopy to new location\n${out}\nCustom filename pattern applied`,
    );
    await applyAndWait(page, "#review-success-container");
    expect(await page.locator("#review-success-destination").innerText()).toBe(
      "DESTINATION\nCopied to new location\nFiles renamed",
    );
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
    await eventually("the folder opened", () => existsSync(join(server.home.root, "opened.txt")));
    expect(readFileSync(join(server.home.root, "opened.txt"), "utf8").trim()).toBe(out);
  });

  it("dates 'Today' by the page's clock at each photo's turn, across midnight", async () => {
    const server = await start();
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    const page = await openStep(server, rollOf(photos, {}, { dateValue: "today" }), {
      fixedTime: new Date("2025-12-31T23:59:59Z"),
    });
    await applyAndWait(page, "#review-success-container");
    expect(originalTimes(readTags(photos))).toEqual([
      "2025:12:31 23:59:59",
      "2026:01:01 00:00:00",
      "2026:01:01 00:00:01",
    ]);
  });

  it("dates frames by their own days, undated frames following the frame before", async () => {
    const server = await start({ debugLog: true });
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    const frameDates = { [photos[0]]: "2025-05-01", [photos[2]]: "2025-05-03" };
    const multiple = { mode: "multiple", availableLenses: [], lensAssignments: {} };
    const page = await openStep(server, rollOf(photos, { lensData: multiple }, { dateValue: "per_frame", frameDates }));
    await applyAndWait(page, "#review-success-container");
    expect(originalTimes(readTags(photos))).toEqual([
      "2025:05:01 00:00:00",
      "2025:05:01 00:00:01",
      "2025:05:03 00:00:02",
    ]);
    const log = readDebugLog(server.home);
    expect(log).toContain("[1] Per-frame date 2025-05-01 + 1s → EXIF: 2025:05:01 00:00:01");
  });

  it("stops a single-lens batch at the first photo ExifTool refuses, and can start again", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["a.jpg", "b.jpg", "c.jpg"]);
    corruptJpeg(photos[1]);
    const page = await openStep(
      server,
      rollOf(photos, { lensData: singleLensData({ name: "Lens", focalLength: "50" }) }),
    );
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

  it("names a frame left without a lens after none, and says before Apply how many have none", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["r05_01.jpg", "r05_02.jpg", "r05_03.jpg"]);
    const canon = {
      name: "Canon FD 50mm f/1.4",
      lens_name: "Canon FD 50mm f/1.4",
      manufacturer: "Canon",
      model: "FD 50mm f/1.4",
      focalMin: "50",
      apertureMax: "1.4",
      lensSerial: "",
      icon: "",
    };
    const helios = { ...canon, name: "Helios 44-2", lens_name: "Helios 44-2", manufacturer: "", model: "" };
    // Two lenses on the roll; the second frame was left without one.
    const multiple = {
      mode: "multiple",
      availableLenses: [canon, helios],
      lensAssignments: { "0": canon, "2": helios },
    };
    const pattern = [
      ...counterOnly,
      { id: "text-1", type: "text", value: "-" },
      { id: "lens-1", type: "tag", value: "LENS_NAME" },
    ];
    const page = await openStep(
      server,
      rollOf(photos, { lensData: multiple }, { useExistingFilenames: false, filenamePattern: pattern }),
    );
    expect(await page.locator("#review-summary-lenses").innerText()).toBe(
      "Lenses\nCanon FD 50mm f/1.4 (1 photo)\nHelios 44-2 (50mm • f/1.4) (1 photo)\nNo lens (1 photo)",
    );
    await cardsShown(page);
    await screenshots(page, "review-frame-without-lens");

    await applyAndWait(page, "#review-success-container");
    const named = ["001-Canon FD 50mm f1.4.jpg", "002-.jpg", "003-Helios 44-2.jpg"];
    expect(listing(folder)).toEqual([...named, "r05_01.jpg", "r05_02.jpg", "r05_03.jpg"]);
    const tags = readTags(named.map((name) => join(folder, name)));
    expect(tags.map((t) => t["ExifIFD:LensModel"])).toEqual([
      "Canon FD 50mm f/1.4",
      undefined,
      "Helios 44-2 50mm ƒ/1.4",
    ]);
    expect(tags[1]["ExifIFD:FocalLength"]).toBeUndefined();
    expect(tags[1]["ExifIFD:LensMake"]).toBeUndefined();
    expect(tags[1]["IFD0:Model"]).toBe("Nikon F3");
  });

  it("shows a focal length typed with a bare point as the number it writes", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["frame 01.jpg"]);
    const lens = singleLensData({ name: "Nikkor", manufacturer: "Nikon", focalLength: "50.", maxAperture: "1.8" });
    const page = await openStep(server, rollOf(photos, { lensData: lens }));
    expect(await page.locator("#review-summary-lenses").innerText()).toBe("Lenses\nNikkor 50mm ƒ/1.8\n50mm • f/1.8");
    await cardsShown(page);
    await screenshots(page, "review-focal-bare-point");
    await applyAndWait(page, "#review-success-container");
    const [tags] = readTags(photos);
    expect(tags["ExifIFD:FocalLength"]).toBe(50);
    expect(tags["ExifIFD:LensModel"]).toBe("Nikkor 50mm ƒ/1.8");
  });

  it("counts a photo the multiple-lens mode could not write out and goes on", async () => {
    const server = await start();
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    corruptJpeg(photos[1]);
    const strip = {
      name: "Summicron",
      lens_name: "Summicron",
      manufacturer: "Leica",
      model: "",
      focalMin: "50",
      apertureMax: "2",
      lensSerial: "",
      icon: "",
    };
    const multiple = {
      mode: "multiple",
      availableLenses: [strip],
      lensAssignments: { "0": strip, "1": strip, "2": strip },
    };
    const page = await openStep(server, rollOf(photos, { lensData: multiple }));
    await applyAndWait(page, "#review-success-container");
    expect(await page.locator(".success-header").innerText()).toContain("2 photos have been successfully processed");
    expect(await page.locator("#review-success-failures").innerText()).toMatch(
      new RegExp(`^⚠ 1 photo could not be written\\nFirst error: ExifTool error for ${photos[1]}: `),
    );
    expect(await page.locator(".review-stack-card").count()).toBe(2);
    expect(readTags([photos[0], photos[2]]).map((t) => t["ExifIFD:LensModel"])).toEqual([
      "Summicron 50mm ƒ/2",
      "Summicron 50mm ƒ/2",
    ]);
    await screenshots(page, "review-success-failures");
  });

  it("stops at a failing conversion before any photo is copied", async () => {
    const server = await start({ debugLog: true });
    const photos = makePhotos(join(server.home.root, "roll"), ["a.jpg", "b.NEF", "c.jpg"]);
    const out = join(server.home.root, "out");
    const page = await openStep(server, rollOf(photos, {}, { destinationType: "copy", destinationPath: out }));
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toMatch(
      /^Error: Failed to convert b\.NEF to DNG: /,
    );
    // Only what the conversion itself left: no copy was made.
    expect(existsSync(out) ? listing(out).filter((name) => name !== "b.dng") : []).toEqual([]);
    // The line is sent without waiting for its answer: it reaches the file a moment later.
    await expect.poll(() => readDebugLog(server.home)).toContain(`Failed to convert ${photos[1]}: `);
  });

  it("asks before a tagged copy replaces an unrelated 001.jpg, and replaces it only after Replace", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["scan a.jpg", "scan b.jpg"]);
    // A different scan of another roll, already named as the first copy will be.
    const [unrelated] = makePhotos(folder, ["001.jpg"]);
    execFileSync("exiftool", ["-q", "-overwrite_original", "-Artist=Another roll", unrelated]);
    const kept = readFileSync(unrelated);
    const page = await openStep(server, rollOf(photos, {}, { useExistingFilenames: false }));
    expect(await page.locator("#review-summary-destination").innerText()).toBe(
      "Destination\nTagged copies beside the originals, with custom names\nCustom filename pattern applied",
    );

    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    const question = page.getByRole("dialog", { name: "Replace existing files?" });
    await question.waitFor();
    expect(await question.locator(".modal-message").innerText()).toBe(
      "1 file already exists where the tagged files go and will be replaced: 001.jpg. Those files will be lost.",
    );
    await screenshots(page, "review-replace-question");
    await question.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("button", { name: "Apply Metadata →" }).waitFor();
    expect(await page.locator("#review-error-box").count()).toBe(0);
    expect(listing(folder)).toEqual(["001.jpg", "scan a.jpg", "scan b.jpg"]);
    expect(readFileSync(unrelated).equals(kept)).toBe(true);
    expect(readTags(photos).map((t) => t["IFD0:Make"])).toEqual([undefined, undefined]);

    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    await question.getByRole("button", { name: "Replace" }).click();
    await page.locator("#review-success-container").waitFor({ timeout: 30_000 });
    expect(await page.locator("#review-success-destination").innerText()).toBe(
      "DESTINATION\nCopied beside the originals\nFiles renamed",
    );
    expect(listing(folder)).toEqual(["001.jpg", "002.jpg", "scan a.jpg", "scan b.jpg"]);
    const [first, second] = readTags([join(folder, "001.jpg"), join(folder, "002.jpg")]);
    expect(first).toMatchObject({ "IFD0:Make": "Nikon", "ExifIFD:DateTimeOriginal": "2025:10:17 00:00:00" });
    expect(first["IFD0:Artist"]).toBeUndefined();
    expect(second).toMatchObject({ "IFD0:Make": "Nikon", "ExifIFD:DateTimeOriginal": "2025:10:17 00:00:01" });
    expect(readTags(photos).map((t) => t["IFD0:Make"])).toEqual([undefined, undefined]);
  });

  it("asks the replace question over the visible window when the step is scrolled down at 900×700", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["scan a.jpg", "scan b.jpg"]);
    makePhotos(folder, ["001.jpg"]);
    const lens = singleLensData({ name: "Nikkor", manufacturer: "Nikon", focalLength: "50", maxAperture: "1.8" });
    const viewport = { width: 900, height: 700 };
    const page = await openStep(server, rollOf(photos, { lensData: lens }, { useExistingFilenames: false }), {
      viewport,
    });
    const content = page.locator(".review-step-content");
    // The photo stack falls in from above and bounces: while it moves, the step's scroll range
    // is taller than it stays, and a bottom scrolled to then would be cut back afterwards.
    await content.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
    await content.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    expect(await content.evaluate((el) => el.scrollTop)).toBeGreaterThan(100);
    const scrolled = await content.evaluate((el) => el.scrollTop);

    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    const question = page.getByRole("dialog", { name: "Replace existing files?" });
    await question.waitFor();
    // The shade covers the window itself, not the step's scrolled-away top.
    expect(await page.locator(".modal-overlay").boundingBox()).toEqual({ x: 0, y: 0, ...viewport });
    expect(await content.evaluate((el) => el.scrollTop)).toBe(scrolled);
    const box = (await question.boundingBox())!;
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.y + box.height).toBeLessThanOrEqual(viewport.height);
    expect(box.x + box.width).toBeLessThanOrEqual(viewport.width);
    // Its buttons answer where they are drawn.
    await question.getByRole("button", { name: "Cancel" }).click({ trial: true });
    await screenshots(page, "review-replace-question-scrolled");
    await question.getByRole("button", { name: "Cancel" }).click();
    expect(listing(folder)).toEqual(["001.jpg", "scan a.jpg", "scan b.jpg"]);
  });

  it("refuses a roll with a photo deleted after it was chosen before any file is written", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["a.jpg", "b.jpg", "c.jpg"]);
    const page = await openStep(server, rollOf(photos));
    rmSync(photos[1]);
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toBe(
      `Error: Nothing was written: 1 photo cannot be tagged.\n${photos[1]}: not found (moved or deleted after it was chosen)`,
    );
    expect(listing(folder)).toEqual(["a.jpg", "c.jpg"]);
    expect(readTags([photos[0], photos[2]]).map((t) => t["IFD0:Make"])).toEqual([undefined, undefined]);
    expect(await page.getByRole("button", { name: "Apply Metadata →" }).isEnabled()).toBe(true);
  });

  it("refuses a text file named like a photo, naming it, before any copy is made", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["scan 1.jpg", "fake.jpg", "scan 2.jpg"]);
    writeFileSync(photos[1], "notes about the roll, not a photo\n");
    const page = await openStep(server, rollOf(photos, {}, { useExistingFilenames: false }));
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toBe(
      "Error: Nothing was written: 1 photo cannot be tagged.\n" +
        `${photos[1]}: not an image that can be tagged (JPEG, TIFF, PNG, HEIC or camera raw)`,
    );
    expect(listing(folder)).toEqual(["fake.jpg", "scan 1.jpg", "scan 2.jpg"]);
    expect(readTags([photos[0], photos[2]]).map((t) => t["IFD0:Make"])).toEqual([undefined, undefined]);
    await screenshots(page, "review-not-an-image");
  });

  it("refuses a JPEG named .tif and a JPEG cut after its first bytes, saying what each should be", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["scan 1.jpg", "scan 2.tif", "scan 3.jpg"]);
    writeFileSync(photos[1], readFileSync(photos[0]));
    writeFileSync(photos[2], Buffer.from([0xff, 0xd8, 0xff]));
    const page = await openStep(server, rollOf(photos, {}, { useExistingFilenames: false }));
    await applyAndWait(page, "#review-error-box");
    expect(await page.locator(".review-error-box__text").innerText()).toBe(
      "Error: Nothing was written: 2 photos cannot be tagged.\n" +
        `${photos[1]}: not an image that can be tagged (it looks like a JPEG: name it .jpg)\n` +
        `${photos[2]}: not an image that can be tagged (only 3 bytes, too few for a JPEG)`,
    );
    expect(listing(folder)).toEqual(["scan 1.jpg", "scan 2.tif", "scan 3.jpg"]);
    expect(readTags([photos[0]]).map((t) => t["IFD0:Make"])).toEqual([undefined]);
  });

  it("takes back the untagged copies of a roll stopped part-way and says what was written", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["a.jpg", "b.jpg", "c.jpg"]);
    corruptJpeg(photos[1]);
    const page = await openStep(server, rollOf(photos, {}, { useExistingFilenames: false }));
    await applyAndWait(page, "#review-error-box");
    const lines = (await page.locator(".review-error-box__text").innerText()).split("\n");
    expect(lines[0].trim()).toBe(`ExifTool error for ${join(folder, "002.jpg")}:`);
    // What was written comes right under the cause, before ExifTool's warnings.
    expect(lines[1]).toMatch(/^Error: Corrupted JPEG image/);
    expect(lines.slice(2, 4)).toEqual([
      `1 of 3 photos was written, in ${folder}: 001.jpg.`,
      "The 2 untagged files made before the stop were removed.",
    ]);
    expect(listing(folder)).toEqual(["001.jpg", "a.jpg", "b.jpg", "c.jpg"]);
    expect(readTags([join(folder, "001.jpg")])[0]).toMatchObject({
      "IFD0:Make": "Nikon",
      "ExifIFD:DateTimeOriginal": "2025:10:17 00:00:00",
    });
    expect(readTags([photos[0], photos[2]]).map((t) => t["IFD0:Make"])).toEqual([undefined, undefined]);
    await screenshots(page, "review-stopped-part-way");
  });

  it("keeps a file the user agreed to replace when the roll stops: as it was, or whole and tagged", async () => {
    const server = await start();
    const folder = join(server.home.root, "roll");
    const photos = makePhotos(folder, ["a.jpg", "b.jpg", "c.jpg"]);
    corruptJpeg(photos[1]);
    // Scans of another roll, named as the first and the third copies will be.
    const [earlier1, earlier3] = makePhotos(folder, ["001.jpg", "003.jpg"]);
    for (const file of [earlier1, earlier3]) {
      execFileSync("exiftool", ["-q", "-overwrite_original", "-Artist=Another roll", file]);
    }
    const before3 = readFileSync(earlier3);
    const page = await openStep(server, rollOf(photos, {}, { useExistingFilenames: false }));
    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    const question = page.getByRole("dialog", { name: "Replace existing files?" });
    await question.waitFor();
    expect(await question.locator(".modal-message").innerText()).toBe(
      "2 files already exist where the tagged files go and will be replaced: 001.jpg, 003.jpg. Those files will be lost.",
    );
    await question.getByRole("button", { name: "Replace" }).click();
    await page.locator("#review-error-box").waitFor({ timeout: 30_000 });

    const lines = (await page.locator(".review-error-box__text").innerText()).split("\n");
    expect(lines[0].trim()).toBe(`ExifTool error for ${join(folder, "002.jpg")}:`);
    expect(lines[1]).toMatch(/^Error: Corrupted JPEG image/);
    expect(lines.slice(2, 5)).toEqual([
      `1 of 3 photos was written, in ${folder}: 001.jpg.`,
      "The 1 untagged file made before the stop was removed.",
      "The 1 existing file that was to be replaced was kept as it was: 003.jpg.",
    ]);
    // 001.jpg is the whole tagged copy of a.jpg; 003.jpg is the user's file byte for byte.
    expect(listing(folder)).toEqual(["001.jpg", "003.jpg", "a.jpg", "b.jpg", "c.jpg"]);
    const [first, third] = readTags([earlier1, earlier3]);
    expect(first).toMatchObject({ "IFD0:Make": "Nikon", "ExifIFD:DateTimeOriginal": "2025:10:17 00:00:00" });
    expect(first["IFD0:Artist"]).toBeUndefined();
    expect(readFileSync(earlier3).equals(before3)).toBe(true);
    expect(third["IFD0:Artist"]).toBe("Another roll");
    expect(third["IFD0:Make"]).toBeUndefined();
    expect(readTags([photos[0], photos[2]]).map((t) => t["IFD0:Make"])).toEqual([undefined, undefined]);
    await screenshots(page, "review-stopped-over-existing");
  });

  it("shows a long ExifTool failure whole, wrapping and scrolling in the error box", async () => {
    const server = await start();
    const folder = join(server.home.root, "a folder with a rather long name for a roll of scans");
    const photos = makePhotos(folder, ["first frame of the roll.jpg", "second frame of the roll.jpg"]);
    corruptJpeg(photos[0]);
    const page = await openStep(
      server,
      rollOf(photos, { lensData: singleLensData({ name: "Lens", focalLength: "50" }) }),
    );
    await applyAndWait(page, "#review-error-box");
    const box = page.locator(".review-error-box__text");
    const lines = (await box.innerText()).split("\n");
    // The cause, first and whole: ExifTool's own error line right under the first line.
    expect(lines[0].trim()).toBe(`ExifTool error for ${photos[0]}:`);
    expect(lines[1]).toMatch(/^Error: Corrupted JPEG image/);
    // Nothing of it lies beyond the box's sides, and the box itself sits inside the window.
    const fits = await box.evaluate((el) => el.scrollWidth <= el.clientWidth);
    expect(fits).toBe(true);
    await screenshots(page, "review-error-long");
    for (const size of [
      { width: 900, height: 700 },
      { width: 1440, height: 900 },
    ]) {
      await page.setViewportSize(size);
      const rect = await page.locator("#review-error-box").boundingBox();
      expect(rect!.y + rect!.height).toBeLessThanOrEqual(size.height);
      expect(rect!.x + rect!.width).toBeLessThanOrEqual(size.width);
    }
  });

  it("sees a destination reached through a linked folder as the photos' own folder", async () => {
    const server = await start();
    const roll = join(server.home.root, "roll");
    const photos = makePhotos(roll, ["a.jpg", "b.jpg"]);
    const linked = join(server.home.root, "linked");
    symlinkSync(roll, linked);
    const page = await openStep(
      server,
      rollOf(photos, {}, { destinationType: "copy", destinationPath: `${linked}/./` }),
    );
    await applyAndWait(page, "#review-success-container");
    expect(listing(roll)).toEqual(["a.jpg", "b.jpg"]);
    expect(originalTimes(readTags(photos))).toEqual(["2025:10:17 00:00:00", "2025:10:17 00:00:01"]);
  });

  it("loses nothing to a target that is its own photo, another photo or two photos' target", async () => {
    const server = await start();
    const roll = join(server.home.root, "roll");
    const photos = makePhotos(roll, ["a.jpg", "b.jpg"]);
    // The photos' own folder as the destination: tagged where they are, no copy.
    let page = await openStep(server, rollOf(photos, {}, { destinationType: "copy", destinationPath: roll }));
    await applyAndWait(page, "#review-success-container");
    expect(listing(roll)).toEqual(["a.jpg", "b.jpg"]);
    expect(originalTimes(readTags(photos))).toEqual(["2025:10:17 00:00:00", "2025:10:17 00:00:01"]);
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
