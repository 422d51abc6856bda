// The photo step in Chromium against the real back end: real scans made in the test's own
// folder, previews from the back end's cache, file times from the disk.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSuite, eventually, invokeCli, makeTempHome, readDebugLog, screenshots } from "./harness";
import { choosePhotos } from "./roads";
import { makeJpeg } from "./photoFiles";
import { settled } from "./pointer";
import { lightboxImageLoaded } from "./lightbox";

const suite = browserSuite();

/** Small real scans in `dir`: gradients, so that inverting shows. A ".nef" of plain text
 * stands for a raw file no decoder can read. */
function makeRoll(dir: string, names: string[]): string[] {
  mkdirSync(dir, { recursive: true });
  return names.map((name) => {
    const path = join(dir, name);
    if (!name.endsWith(".nef")) return makeJpeg(path, "300x200", "gradient:#d8a060-#203050");
    writeFileSync(path, "not a raw file");
    return path;
  });
}

const framePaths = (page: Page) =>
  page.locator(".photo-selection-frame").evaluateAll((els) => els.map((e) => e.getAttribute("title")));
const fileNames = async (page: Page) => (await framePaths(page)).map((p) => p!.slice(p!.lastIndexOf("/") + 1));

const frameAt = (page: Page, index: number) => page.locator(`.photo-selection-frame[data-frame-index="${index}"]`);

/** Hovers a frame once the strip has stopped moving (a sort or a removal scrolls it, a preview
 * shown widens its frame, and on a busy machine that takes a while), so the frame under the
 * pointer stays the hovered one; a frame that still moved away from the pointer is hovered again,
 * the pointer first leaving the strip so that the frame sees it come in. */
async function hoverFrame(page: Page, index: number) {
  const frame = frameAt(page, index);
  for (let attempt = 1; ; attempt++) {
    if (attempt > 1) await page.mouse.move(1, 1);
    await settled(page, frame, 100);
    await frame.hover();
    try {
      await frame.getByRole("button", { name: "Remove" }).waitFor({ timeout: 10_000 });
      return;
    } catch (error) {
      if (attempt === 5) throw error;
    }
  }
}

/** Presses one of a frame's hover buttons. The buttons exist only while the pointer is over
 * the frame, so a strip that still moved under the pointer gets the hover and the press again. */
async function pressFrameButton(page: Page, index: number, name: string) {
  for (let attempt = 1; ; attempt++) {
    await hoverFrame(page, index);
    try {
      await frameAt(page, index).getByRole("button", { name }).click({ timeout: 5000 });
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

async function chooseMode(page: Page, label: string) {
  await page.click("#photo-selection-sort-button");
  await page.getByRole("option", { name: label, exact: true }).click();
}

describe("the photo step", () => {
  it("orders, moves, sorts and removes frames, with previews, the pill and the lightbox", async () => {
    const server = await suite.serve();
    const roll = makeRoll(join(server.home.root, "roll"), ["b.jpg", "broken.nef", "a.jpg", "c.jpg"]);
    const { page, context } = await suite.page(server);
    await page.locator("#photo-selection-dropzone").waitFor();
    await screenshots(page, "photos-empty");

    await choosePhotos(page, server, roll);
    await expect.poll(() => fileNames(page)).toEqual(["a.jpg", "b.jpg", "broken.nef", "c.jpg"]);
    const pill = page.locator(".preview-progress");
    await pill.getByText("Previews ready").waitFor();
    const broken = page.locator('.photo-selection-frame[data-frame-index="2"]');
    expect(await broken.locator(".preview-missing").innerText()).toContain("No preview");
    // A frame shows its image once the browser has decoded it, which can come a screen frame
    // after the pill's last count.
    const loaded = () =>
      page
        .locator(".photo-selection-frame__image")
        .evaluateAll((imgs) => (imgs as HTMLImageElement[]).map((i) => i.complete && i.naturalWidth > 0));
    await expect.poll(loaded).toEqual([true, true, true]);
    expect(await page.locator(".photo-selection-frame__number").allInnerTexts()).toEqual(["01", "02", "03", "04"]);
    await screenshots(page, "photos-strip");

    // Frame 01 one step right: both frames of the swap show their pictures at once, drawn and
    // not skipped as out of view; then back to where it was.
    await pressFrameButton(page, 0, "Move right");
    await expect.poll(() => fileNames(page)).toEqual(["b.jpg", "a.jpg", "broken.nef", "c.jpg"]);
    for (const index of [0, 1]) {
      expect(
        await frameAt(page, index)
          .locator(".photo-selection-frame__image")
          .evaluate(
            (img: HTMLImageElement) =>
              img.complete && img.naturalWidth > 0 && img.checkVisibility({ contentVisibilityAuto: true }),
          ),
      ).toBe(true);
      expect(await frameAt(page, index).evaluate((el) => getComputedStyle(el).contentVisibility)).toBe("visible");
    }
    await pressFrameButton(page, 1, "Move left");
    await expect.poll(() => fileNames(page)).toEqual(["a.jpg", "b.jpg", "broken.nef", "c.jpg"]);

    // c one step left: the order becomes the user's own.
    await pressFrameButton(page, 3, "Move left");
    await expect.poll(() => fileNames(page)).toEqual(["a.jpg", "b.jpg", "c.jpg", "broken.nef"]);
    await expect.poll(() => page.locator("#photo-selection-sort-button").innerText()).toBe("Custom Order");
    await page.click("#photo-selection-sort-button");
    expect(await page.getByRole("option").allInnerTexts()).toContain("Custom Order");
    await page.getByRole("option", { name: "Filename (Z-A)" }).click();
    await expect.poll(() => fileNames(page)).toEqual(["c.jpg", "broken.nef", "b.jpg", "a.jpg"]);
    await page.click("#photo-selection-sort-button");
    expect(await page.getByRole("option").allInnerTexts()).not.toContain("Custom Order");
    await page.mouse.click(5, 5); // a press outside closes the menu
    expect(await page.getByRole("listbox").count()).toBe(0);

    // The first frame cannot go left; removing it leaves three, in the user's order.
    await hoverFrame(page, 0);
    expect(await frameAt(page, 0).getByRole("button", { name: "Move left" }).isDisabled()).toBe(true);
    await pressFrameButton(page, 0, "Remove");
    await expect.poll(() => fileNames(page)).toEqual(["broken.nef", "b.jpg", "a.jpg"]);
    await expect.poll(() => page.locator("#photo-selection-sort-button").innerText()).toBe("Custom Order");
    expect(await page.locator("#photo-selection-continue-button").innerText()).toBe("Continue with 3 Frames →");

    // Space over the raw frame without a preview opens nothing; over a JPEG it opens the large one.
    await hoverFrame(page, 0);
    await page.keyboard.press("Space");
    expect(await page.locator("#photo-selection-lightbox").count()).toBe(0);
    await hoverFrame(page, 1);
    await page.keyboard.press("Space");
    const large = page.getByAltText("Full size preview");
    await large.waitFor();
    await lightboxImageLoaded(page);
    await screenshots(page, "photos-lightbox");
    await page.keyboard.press("Escape");
    expect(await page.locator("#photo-selection-lightbox").count()).toBe(0);

    // Inverted previews are remembered for the other screens.
    await page.getByRole("switch", { name: "Invert Previews" }).click();
    expect(await page.evaluate(() => localStorage.getItem("filmstrip-invert-previews"))).toBe("true");
    await screenshots(page, "photos-inverted");

    await page.click("#photo-selection-continue-button");
    await page.locator("#method-step").waitFor();
    expect(await page.locator("#method-step-header").innerText()).toContain("your 3 photos?");
    await context.close();
  });

  it("keeps the scan dates through a reorder, and a roll handed on mid-pass waits for them", async () => {
    const home = makeTempHome();
    await invokeCli(home, "enable_debug_logging");
    const server = await suite.serve(home);
    const roll = makeRoll(join(server.home.root, "roll"), ["a.jpg", "b.jpg", "c.jpg"]);
    const { page, context } = await suite.page(server);
    // The scan-date pass's reads reach the back end only when the test lets them: the pass is
    // slow. The intake's check of each chosen file, before the frames show, goes through.
    const statsAsked: string[] = [];
    let release: () => void = () => {};
    const released = new Promise<void>((r) => (release = r));
    let intakeChecks = roll.length;
    await context.route("**/call", async (route) => {
      const message = route.request().postDataJSON() as { cmd?: string; args?: { path?: string } };
      if (message.cmd === "get_file_stats" && intakeChecks > 0) intakeChecks--;
      else if (message.cmd === "get_file_stats") {
        statsAsked.push(message.args?.path ?? "");
        await released;
      }
      await route.continue();
    });
    await page.locator("#photo-selection-dropzone").waitFor();
    await choosePhotos(page, server, roll);
    await expect.poll(() => fileNames(page)).toEqual(["a.jpg", "b.jpg", "c.jpg"]);
    await eventually("the pass reading", () => statsAsked.length === 1);

    await pressFrameButton(page, 2, "Move left");
    await expect.poll(() => fileNames(page)).toEqual(["a.jpg", "c.jpg", "b.jpg"]);
    await page.click("#photo-selection-continue-button");
    const waiting = page.getByRole("status").filter({ hasText: "Reading scan dates before going on…" });
    await waiting.waitFor();
    expect(await page.locator("#photo-selection-continue-button").isDisabled()).toBe(true);
    await screenshots(page, "photos-waiting-for-dates");
    // At the window's minimum size too, the note stands clear of the footer's buttons.
    await page.setViewportSize({ width: 900, height: 700 });
    const note = (await waiting.boundingBox())!;
    const clear = (await page.locator("#photo-selection-clear-button").boundingBox())!;
    expect(note.x + note.width).toBeLessThanOrEqual(clear.x);
    expect(await page.locator("#method-button-manual").count()).toBe(0);

    release();
    await page.locator("#method-button-manual").waitFor();
    // One read per file: the move restarted nothing.
    expect([...statsAsked].sort()).toEqual(roll);
    const handedOn = await eventually("the roll in the log", () => {
      const lines = readDebugLog(server.home)
        .split("\n")
        .filter((line) => line.includes("Continue: ["));
      return lines.length === 3 ? lines : null;
    });
    // Every frame handed on with its date read from the disk, none without.
    const frames = handedOn!.map((line) => line.replace(/^.*Continue: /, ""));
    expect(frames.map((line) => line.replace(/ → \d{4}-\d{2}-\d{2}$/, ""))).toEqual([
      "[0] a.jpg",
      "[1] c.jpg",
      "[2] b.jpg",
    ]);
  });

  it("sorts by the files' modification times", async () => {
    const server = await suite.serve();
    const roll = makeRoll(join(server.home.root, "roll"), ["x1.jpg", "x2.jpg", "x3.jpg"]);
    const times = ["2024-03-01 10:00", "2022-01-01 10:00", "2023-06-01 10:00"];
    roll.forEach((path, i) => execFileSync("touch", ["-m", "-d", times[i], path]));
    const { page, context } = await suite.page(server);
    await choosePhotos(page, server, roll);
    await page.locator(".photo-selection-frame").first().waitFor();
    await chooseMode(page, "Date Modified (Oldest First)");
    await expect.poll(() => fileNames(page)).toEqual(["x2.jpg", "x3.jpg", "x1.jpg"]);
    await chooseMode(page, "Date Modified (Newest First)");
    await expect.poll(() => fileNames(page)).toEqual(["x1.jpg", "x3.jpg", "x2.jpg"]);
    await expect
      .poll(() => page.locator("#photo-selection-sort-button").innerText())
      .toBe("Date Modified (Newest First)");
    await context.close();
  });

  it("keeps a drop waiting on a later step until Import Photos", async () => {
    const server = await suite.serve();
    const first = makeRoll(join(server.home.root, "first"), ["one.jpg"]);
    const dropped = makeRoll(join(server.home.root, "dropped"), ["d2.jpg", "d1.jpg"]);
    const { page, context } = await suite.page(server);
    await choosePhotos(page, server, first);
    await page.click("#photo-selection-continue-button");
    await page.locator("#method-step").waitFor();

    await server.hook("drop", { kind: "drop", paths: [...dropped, join(server.home.root, "notes.txt")] });
    await page.waitForTimeout(300);
    expect(await page.locator("#method-step").count()).toBe(1);

    await server.hook("menu-action", "import_photos");
    await page.locator("#photo-selection-filmstrip-scroller").waitFor();
    expect(await framePaths(page)).toEqual([...dropped].sort());
    await page.locator(".preview-progress").getByText("Previews ready").waitFor();
    await context.close();
  });
});

describe("what a selection brings in", () => {
  it("takes each photo once and only files, says in one line what was left out, and a drop replaces the roll", async () => {
    const server = await suite.serve();
    const dir = join(server.home.root, "scans");
    const [a, b, c, d] = makeRoll(dir, ["a.jpg", "b.jpg", "c.jpg", "d.jpg"]);
    const folder = join(dir, "folder.jpg");
    mkdirSync(folder);
    const missing = join(dir, "missing.jpg");
    const { page, context } = await suite.page(server);
    // Answered as chosen: choosePhotos would make the missing path a photo.
    // A photo chosen three times is left out twice and named once.
    await server.hook("dialog-answers", [[a, a, folder, a, missing, b]]);
    await page.click("#photo-selection-dropzone");
    await page.locator("#photo-selection-count").getByText("2 frames loaded").waitFor();
    expect(await framePaths(page)).toEqual([a, b]);
    const line = page.locator("#photo-selection-left-out");
    expect(await line.innerText()).toBe(
      "Left out 4 of 6: a.jpg (chosen twice); missing.jpg (not found); folder.jpg (not a file).",
    );
    await page.locator(".preview-progress").getByText("Previews ready").waitFor();
    await screenshots(page, "photos-left-out");

    // A drop replaces the roll with what it brings; one that brings nothing usable keeps it.
    await server.hook("drop", { kind: "drop", paths: [c, c] });
    await page.locator("#photo-selection-count").getByText("1 frame loaded").waitFor();
    expect(await framePaths(page)).toEqual([c]);
    expect(await line.innerText()).toBe("Left out 1 of 2: c.jpg (chosen twice).");
    await server.hook("drop", { kind: "drop", paths: [missing] });
    await line.getByText("Left out 1 of 1: missing.jpg (not found).").waitFor();
    expect(await framePaths(page)).toEqual([c]);
    // A drop's folder and its file that is no photo are counted and named too.
    const rollFolder = join(dir, "Roll 5");
    mkdirSync(rollFolder);
    writeFileSync(join(dir, "notes.txt"), "lab notes");
    await server.hook("drop", { kind: "drop", paths: [rollFolder, d, join(dir, "notes.txt")] });
    await page.locator("#photo-selection-count").getByText("1 frame loaded").waitFor();
    await line.getByText("Left out 2 of 3: Roll 5 (not a file); notes.txt (not a photo).").waitFor();
    expect(await framePaths(page)).toEqual([d]);
    await page.locator(".preview-progress").getByText("Previews ready").waitFor();
    await screenshots(page, "photos-left-out-drop");

    await page.click("#photo-selection-clear-button");
    expect(await line.count()).toBe(0);
    await context.close();
  });
});

describe("a photo whose preview cannot be made", () => {
  it("shows a TIFF the web view cannot decode as No preview and opens no lightbox on it", async () => {
    const server = await suite.serve();
    const dir = join(server.home.root, "roll");
    const [good] = makeRoll(dir, ["a.jpg"]);
    // Neither the preview maker nor the web view can read it: the fallback to the file fails too.
    const tiff = join(dir, "b scan.tif");
    writeFileSync(tiff, "II*\0 not really a TIFF");
    const { page, context } = await suite.page(server);
    await choosePhotos(page, server, [good, tiff]);
    await page.locator(".preview-progress").getByText("Previews ready").waitFor();
    await frameAt(page, 1).locator(".preview-missing").getByText("No preview").waitFor();
    expect(await frameAt(page, 1).locator("img").count()).toBe(0);
    expect(await frameAt(page, 0).locator(".photo-selection-frame__image").count()).toBe(1);
    await screenshots(page, "photos-broken-tiff");

    await hoverFrame(page, 1);
    await page.keyboard.press("Space");
    await page.waitForTimeout(200);
    expect(await page.locator("#photo-selection-lightbox").count()).toBe(0);
    await context.close();
  });
});

describe("a long roll", () => {
  it("gives the frames far along the strip their previews as they scroll into view", async () => {
    const server = await suite.serve();
    const names = Array.from({ length: 30 }, (_, i) => `frame-${String(i + 1).padStart(2, "0")}.jpg`);
    const roll = makeRoll(join(server.home.root, "roll"), names);
    const { page, context } = await suite.page(server);
    await choosePhotos(page, server, roll, "30 frames loaded");
    await page.locator(".preview-progress").getByText("Previews ready").waitFor();
    const last = frameAt(page, 29);
    await page.locator("#photo-selection-filmstrip-scroller").evaluate((s) => (s.scrollLeft = s.scrollWidth));
    await last.scrollIntoViewIfNeeded();
    await expect
      .poll(() =>
        last
          .locator(".photo-selection-frame__image")
          .evaluateAll((imgs) => (imgs as HTMLImageElement[]).map((i) => i.complete && i.naturalWidth > 0)),
      )
      .toEqual([true]);
    expect(await page.locator(".photo-selection-frame__number").last().innerText()).toBe("30");
    await context.close();
  });
});
