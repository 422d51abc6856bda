// RodiVudivu in the tools view against the real back end: chips dragged into the pattern,
// the back end's names shown as examples (or why there are none), and renames of tagged JPEGs
// to exactly those names.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSuite, eventually, makeTempHome, screenshots, type Server } from "./harness";
import { center, drag } from "./pointer";
import { makeJpeg } from "./photoFiles";
import { hideExiftool } from "./noExiftool";

const suite = browserSuite();

/** Three small JPEGs tagged as one camera, lens and film would tag them. */
function taggedRoll(root: string): string[] {
  const folder = join(root, "roll 7");
  return ["scan a.jpg", "scan b.jpg", "scan c.jpg"].map((name) => {
    const path = makeJpeg(join(folder, name), "60x40", "xc:gray");
    execFileSync("exiftool", [
      "-overwrite_original",
      "-Make=Nikon",
      "-Model=F3",
      "-LensModel=Nikkor 50mm",
      "-LensMake=Nikon",
      "-Source=Kodak Portra",
      "-ISO=400",
      path,
    ]);
    return path;
  });
}

function tags(path: string): Record<string, unknown> {
  return JSON.parse(execFileSync("exiftool", ["-j", "-G1", path], { encoding: "utf8" }))[0];
}

const patternLabels = (page: Page) => page.locator("#rodivudivu-pattern-zone .rodivudivu-item-label").allInnerTexts();
const exampleTexts = (page: Page) => page.locator(".rodivudivu-example").allInnerTexts();

async function openBuilder(page: Page, server: Server) {
  await page.locator("#photo-selection-step").waitFor();
  await server.hook("menu-action", { action: "tools", tab: "rename" });
  await page.locator("#rodivudivu-root").waitFor();
}

describe("RodiVudivu in the tools view", () => {
  it("builds a pattern by dragging chips and renames three tagged JPEGs to the names shown", async () => {
    const server = await suite.serve();
    const photos = taggedRoll(server.home.root);
    const { page, context } = await suite.page(server);
    await openBuilder(page, server);
    await server.hook("drop", { kind: "drop", paths: [...photos, join(server.home.root, "notes.txt")] });
    await page.locator("#rodivudivu-photo-count").getByText("3 photos selected").waitFor();

    const zone = page.locator("#rodivudivu-pattern-zone");
    const chip = (tag: string) => page.locator(`.rodivudivu-chip[data-tag="${tag}"]`);
    const item = (label: string) => zone.locator(".rodivudivu-item", { hasText: label });

    // Onto the COUNTER item: the marker stands before it, and the chip lands there.
    await drag(page, chip("CAMERA_MODEL"), await center(item("[COUNTER]")), async () => {
      const order = await zone.locator(":scope > *").evaluateAll((els) => els.map((e) => e.className.split(" ")[0]));
      expect(order).toEqual(["rodivudivu-insert-marker", "rodivudivu-item"]);
      expect(await zone.getAttribute("class")).toContain("rodivudivu-drop-zone-over");
      expect(await page.locator(".rodivudivu-overlay").innerText()).toBe("CAMERA MODEL");
    });
    expect(await page.locator(".rodivudivu-insert-marker").count()).toBe(0);
    expect(await patternLabels(page)).toEqual(["[CAMERA MODEL]", "[COUNTER]"]);
    // Onto the zone's free space: it lands last.
    const free = (await zone.boundingBox())!;
    await drag(page, chip("FILM_NAME"), { x: free.x + free.width * 0.75, y: free.y + free.height / 2 });
    expect(await patternLabels(page)).toEqual(["[CAMERA MODEL]", "[COUNTER]", "[FILM NAME]"]);
    // A move shorter than the threshold is a click: the chip is added at the end.
    const date = await center(chip("DATE"));
    await page.mouse.move(date.x, date.y);
    await page.mouse.down();
    await page.mouse.move(date.x + 4, date.y, { steps: 2 });
    await page.mouse.up();
    expect(await patternLabels(page)).toEqual(["[CAMERA MODEL]", "[COUNTER]", "[FILM NAME]", "[DATE]"]);
    // An item dragged onto the zone's free space stays; onto another item it moves there.
    await drag(page, item("[DATE]"), { x: free.x + free.width - 20, y: free.y + free.height / 2 });
    expect(await patternLabels(page)).toEqual(["[CAMERA MODEL]", "[COUNTER]", "[FILM NAME]", "[DATE]"]);
    await drag(page, item("[DATE]"), await center(item("[CAMERA MODEL]")));
    expect(await patternLabels(page)).toEqual(["[DATE]", "[CAMERA MODEL]", "[COUNTER]", "[FILM NAME]"]);

    await page.getByRole("button", { name: "Custom Date", exact: true }).click();
    await page.locator("#rodivudivu-custom-date-input").fill("2025-10-17");
    await page.getByRole("button", { name: /^YYMMDD/ }).click();
    await page.getByLabel("Replace spaces with dashes").check();
    await page.getByLabel(/Also update EXIF date metadata/).check();

    // The examples are the back end's own names for these photos.
    const expected = [
      "251017-Nikon-F3-001-Kodak-Portra.jpg",
      "251017-Nikon-F3-002-Kodak-Portra.jpg",
      "251017-Nikon-F3-003-Kodak-Portra.jpg",
    ];
    await eventually(
      "the back end's names",
      async () => JSON.stringify(await exampleTexts(page)) === JSON.stringify(expected),
    );
    await page.locator(".rodivudivu-example").first().hover();
    await screenshots(page, "rename-tools-pattern");

    await page.getByRole("button", { name: "Apply Rename" }).click();
    const alert = page.locator(".modal-alert-success");
    await alert.waitFor();
    expect(await alert.locator(".modal-message").innerText()).toBe(
      "Successfully renamed 3 files and updated metadata dates!",
    );
    await screenshots(page, "rename-tools-success");
    await alert.getByRole("button", { name: "OK" }).click();

    const folder = join(server.home.root, "roll 7");
    expect(readdirSync(folder).sort()).toEqual(expected);
    expect(photos.some((p) => existsSync(p))).toBe(false);
    expected.forEach((name, index) => {
      const written = tags(join(folder, name));
      expect(written["ExifIFD:DateTimeOriginal"]).toBe(`2025:10:17 00:00:0${index}`);
      expect(written["ExifIFD:CreateDate"]).toBe(`2025:10:17 00:00:0${index}`);
      expect(written["IFD0:Make"]).toBe("Nikon");
      expect(written["IFD0:Model"]).toBe("F3");
      expect(written["ExifIFD:LensModel"]).toBe("Nikkor 50mm");
      expect(written["ExifIFD:LensMake"]).toBe("Nikon");
      expect(written["ExifIFD:ISO"]).toBe(400);
    });
    // After a rename the builder starts over: no photos, COUNTER alone.
    expect(await patternLabels(page)).toEqual(["[COUNTER]"]);
    expect(await page.locator("#rodivudivu-photo-count").innerText()).toBe(
      "No photos selected (or drag and drop files)",
    );
    expect(await page.getByRole("button", { name: "Apply Rename" }).count()).toBe(0);
    await context.close();
  });

  it("keeps COUNTER and marks what the photos lack", async () => {
    const server = await suite.serve();
    const folder = join(server.home.root, "plain");
    const plain = makeJpeg(join(folder, "p.jpg"), "20x20", "xc:white");
    const { page, context } = await suite.page(server);
    await openBuilder(page, server);
    await server.hook("dialog-answers", [[plain]]);
    await page.getByRole("button", { name: "Select Photos" }).click();
    await page.locator("#rodivudivu-photo-count").getByText("1 photo selected").waitFor();
    const dialogs =
      await server.record<{ op: string; args: { multiple: boolean; filters: { name: string }[] } }[]>("dialogs");
    expect(dialogs.map((d) => [d.op, d.args.multiple, d.args.filters[0].name])).toEqual([
      ["dialog_open", true, "Images"],
    ]);

    // A photo without camera, lens, film, focal length or aperture: those chips come last and
    // cannot be used.
    await eventually(
      "the unavailable chips",
      async () => (await page.locator(".rodivudivu-chip-unavailable").count()) === 5,
    );
    const order = await page
      .locator(".rodivudivu-chip")
      .evaluateAll((els) => els.map((e) => (e as HTMLElement).dataset.tag));
    expect(order.slice(-5)).toEqual(["CAMERA_MODEL", "LENS_NAME", "FILM_NAME", "FOCAL_LENGTH", "MAX_APERTURE"]);
    await page.locator('.rodivudivu-chip[data-tag="LENS_NAME"]').click({ force: true });
    expect(await patternLabels(page)).toEqual(["[COUNTER]"]);

    const counter = page.locator("#rodivudivu-pattern-zone .rodivudivu-item").first();
    await counter.dblclick();
    expect(await counter.locator(".rodivudivu-item-remove").count()).toBe(0);
    expect(await patternLabels(page)).toEqual(["[COUNTER]"]);
    // One photo, one example: the back end's name for it.
    await eventually(
      "the back end's name",
      async () => JSON.stringify(await exampleTexts(page)) === JSON.stringify(["001.jpg"]),
    );
    await screenshots(page, "rename-tools-plain");
    await context.close();
  });

  it("names by the original name, focal length, aperture, a space and a typed slash, as the examples show", async () => {
    const server = await suite.serve();
    const folder = join(server.home.root, "roll 8");
    const [a, b] = ["scan a.jpg", "scan b.JPG"].map((name) => makeJpeg(join(folder, name), "30x20", "xc:gray"));
    execFileSync("exiftool", ["-q", "-overwrite_original", "-FocalLength=50", "-MaxApertureValue=1.8", a]);
    // The second scan has no focal length.
    execFileSync("exiftool", ["-q", "-overwrite_original", "-MaxApertureValue=2.8", b]);
    const { page, context } = await suite.page(server);
    await openBuilder(page, server);
    await server.hook("drop", { kind: "drop", paths: [a, b] });
    await page.locator("#rodivudivu-photo-count").getByText("2 photos selected").waitFor();
    await eventually(
      "the focal length chip",
      async () =>
        (await page.locator('.rodivudivu-chip[data-tag="FOCAL_LENGTH"]:not(.rodivudivu-chip-unavailable)').count()) ===
        1,
    );

    for (const label of ["ORIGINAL FILENAME", "FOCAL LENGTH", "MAX APERTURE", "SPACE"]) {
      await page.getByRole("button", { name: label, exact: true }).click();
    }
    await page.getByRole("button", { name: "+ Custom Text" }).click();
    await page.getByPlaceholder("Type custom text...").fill("roll/7");
    await page.getByPlaceholder("Type custom text...").press("Enter");
    expect(await patternLabels(page)).toEqual([
      "[COUNTER]",
      "[ORIGINAL FILENAME]",
      "[FOCAL LENGTH]",
      "[MAX APERTURE]",
      "[SPACE]",
      "roll/7",
    ]);
    await page.getByText("Incomplete Metadata Detected:").waitFor();

    // The slash typed in the text becomes "-"; the missing focal length leaves no part.
    const expected = ["001-scan a-50.0 mm-f1.8 roll-7.jpg", "002-scan b-f2.8 roll-7.JPG"];
    await eventually(
      "the back end's names",
      async () => JSON.stringify(await exampleTexts(page)) === JSON.stringify(expected),
    );
    await page.locator("#rodivudivu-examples").scrollIntoViewIfNeeded();
    await screenshots(page, "rename-tools-lens-tags");
    await page.getByRole("button", { name: "Apply Rename" }).click();
    await page.locator(".modal-alert-success").getByText("Successfully renamed 2 files!").waitFor();
    expect(readdirSync(folder).sort()).toEqual(expected);
    await context.close();
  });

  it("renames nothing while the custom date is empty, and by the day once one is chosen", async () => {
    const server = await suite.serve();
    const folder = join(server.home.root, "roll 9");
    const photo = makeJpeg(join(folder, "frame.jpg"), "30x20", "xc:gray");
    const { page, context } = await suite.page(server);
    await openBuilder(page, server);
    await server.hook("drop", { kind: "drop", paths: [photo] });
    await page.locator("#rodivudivu-photo-count").getByText("1 photo selected").waitFor();
    await page.getByRole("button", { name: "DATE", exact: true }).click();
    await page.getByRole("button", { name: "Custom Date", exact: true }).click();
    await page.locator("#rodivudivu-custom-date-input").fill("");

    await page.getByText("Choose a day for Custom Date to see the new names.").waitFor();
    expect(await exampleTexts(page)).toEqual([]);
    const apply = page.getByRole("button", { name: "Apply Rename" });
    expect(await apply.isDisabled()).toBe(true);
    await page.locator("#rodivudivu-examples").scrollIntoViewIfNeeded();
    await screenshots(page, "rename-tools-no-custom-date");
    expect(readdirSync(folder)).toEqual(["frame.jpg"]);

    await page.locator("#rodivudivu-custom-date-input").fill("2024-02-29");
    await eventually(
      "the dated name",
      async () => JSON.stringify(await exampleTexts(page)) === JSON.stringify(["001-2024-02-29.jpg"]),
    );
    await apply.click();
    await page.locator(".modal-alert-success").getByText("Successfully renamed 1 files!").waitFor();
    expect(readdirSync(folder)).toEqual(["001-2024-02-29.jpg"]);
    await context.close();
  });

  it("refuses a name no file system holds before any photo is renamed, and says why where the names stand", async () => {
    const server = await suite.serve();
    const folder = join(server.home.root, "roll 10");
    const [short, long] = ["01.jpg", "02.jpg"].map((name) => makeJpeg(join(folder, name), "30x20", "xc:gray"));
    execFileSync("exiftool", ["-q", "-overwrite_original", "-LensModel=Helios 44-2", short]);
    // A lens name from the photo's own tags, long enough that its new name would pass 255 bytes.
    execFileSync("exiftool", ["-q", "-overwrite_original", `-LensModel=Carl Zeiss Jena ${"Z".repeat(240)}`, long]);
    const { page, context } = await suite.page(server);
    await openBuilder(page, server);
    await server.hook("drop", { kind: "drop", paths: [short, long] });
    await page.locator("#rodivudivu-photo-count").getByText("2 photos selected").waitFor();
    await page.getByRole("button", { name: "LENS NAME", exact: true }).click();

    const refusal =
      `The new name for ${long} would be 264 bytes, more than the 255 a file name can hold: ` +
      "use fewer or shorter parts in the pattern";
    const message = page.locator(".rodivudivu-examples-message");
    await message.getByText(`The new names cannot be shown: ${refusal}`).waitFor();
    expect(await exampleTexts(page)).toEqual([]);
    await message.evaluate((el) => el.scrollIntoView({ block: "center" }));
    await screenshots(page, "rename-tools-name-too-long");
    await page.getByRole("button", { name: "Apply Rename" }).click();
    const alert = page.locator(".modal-alert-error");
    await alert.getByText(`Failed to rename files: ${refusal}`).waitFor();
    await screenshots(page, "rename-tools-name-too-long-alert");
    // Neither photo was renamed: not the first one either.
    expect(readdirSync(folder).sort()).toEqual(["01.jpg", "02.jpg"]);
    await context.close();
  });

  it("says in the examples why no names can be given when ExifTool is missing", async () => {
    const home = makeTempHome();
    hideExiftool(home);
    const server = await suite.serve(home);
    const photo = makeJpeg(join(home.root, "frame.jpg"), "30x20", "xc:gray");
    const { page, context } = await suite.page(server);
    await openBuilder(page, server);
    await server.hook("drop", { kind: "drop", paths: [photo] });
    const message = page.locator(".rodivudivu-examples-message");
    await message.waitFor({ timeout: 15_000 });
    expect(await message.innerText()).toMatch(/^The new names cannot be shown: .+/);
    expect(await exampleTexts(page)).toEqual([]);
    await page.locator("#rodivudivu-examples").scrollIntoViewIfNeeded();
    await screenshots(page, "rename-tools-no-exiftool");
    await page.getByRole("button", { name: "Apply Rename" }).click();
    await page
      .locator(".modal-alert-error")
      .getByText(/^Failed to rename files: /)
      .waitFor();
    expect(existsSync(photo)).toBe(true);
    await context.close();
  });
});
