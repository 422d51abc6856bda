// The destination step in Chromium against the real back end. The steps before it are walked
// elsewhere; here the step is mounted alone, on a page of its own under the server's address,
// with the wizard's records of a roll, and used as a user would: the RAW notice, the builder
// with a dragged chip, the copy folder, the frame dates editor, and the record handed over.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, screenshots, startTestServer, type Server } from "./harness";
import { buildStepPage, routeStepPage, stepEntry, stepPageForFile } from "./stepPage";
import { continueWithTypedFilm, toFilmStep } from "./roads";
import { center, drag } from "./pointer";

const ENTRY = stepEntry(
  { DestinationStep: "destination/DestinationStep" },
  `
function Harness() {
  const [record, setRecord] = useState(null);
  if (record) return h("pre", { id: "handed-over" }, JSON.stringify(record));
  return h(DestinationStep, {
    ...roll,
    existingSettings: null,
    onBack: () => {},
    onComplete: setRecord,
    transitionDirection: "forward",
    animateBottomNav: false,
  });
}
`,
  null,
);

let browser: Browser;
let pageDir: string;
stepPageForFile(
  () => buildStepPage("destination", ENTRY),
  (b, dir) => ([browser, pageDir] = [b, dir]),
);

interface Roll {
  photos: string[];
  filmData: object;
  cameraData: object;
  lensData: object;
}

const ROLL_RECORDS = {
  filmData: { manufacturer: "Kodak", film_name: "Portra 400", iso: "400", format: "35mm", film_stock_type: "" },
  cameraData: { manufacturer: "Nikon", model: "F3", serial: "", camera_type: "35mm", supported_frame_sizes: [] },
  lensData: { mode: "none", availableLenses: [], lensAssignments: {} },
};

/** A page (with its own storage) showing the step for `roll`; `context` may be reused to keep
 * the storage across visits. */
async function openStep(server: Server, roll: Roll, context?: Awaited<ReturnType<Browser["newContext"]>>) {
  const ctx =
    context ??
    (await browser.newContext({ locale: "en-GB", timezoneId: "UTC", viewport: { width: 1280, height: 860 } }));
  const address = await routeStepPage(ctx, server, "destination", pageDir, roll);
  const page = await ctx.newPage();
  await page.goto(address);
  await page.locator("#destination-settings-root, #raw-notice-open").first().waitFor();
  return { page, context: ctx };
}

function jpegRoll(root: string, names: string[]): string[] {
  const folder = join(root, "roll");
  mkdirSync(folder, { recursive: true });
  return names.map((name, i) => {
    const path = join(folder, name);
    if (name.endsWith(".jpg")) execFileSync("convert", ["-size", "90x60", `xc:gray${20 + i * 20}`, path]);
    else writeFileSync(path, "not really a raw file");
    return path;
  });
}

const handedOver = async (page: Page) => JSON.parse(await page.locator("#handed-over").innerText());

describe("the destination step", () => {
  it("shows the RAW notice until it is dismissed for good", async () => {
    const server = await startTestServer();
    const photos = jpegRoll(server.home.root, ["a.jpg", "b.NEF", "c.nef"]);
    const roll = { photos, ...ROLL_RECORDS };
    const { page, context } = await openStep(server, roll);
    const notice = page.getByRole("dialog", { name: "RAW File Conversion Notice" });
    await notice.waitFor();
    expect(await notice.locator(".modal-message").first().innerText()).toBe(
      "2 proprietary RAW files have been selected for this conversion.",
    );
    await screenshots(page, "destination-raw-notice");
    // Clicks inside do not close it; Continue without the box closes it for this time only.
    await notice.locator(".raw-notice-small").click();
    await notice.getByRole("button", { name: "Continue" }).click();
    expect(await notice.count()).toBe(0);
    await page.reload();
    await notice.waitFor();
    await page.getByText("Don't show this notice again").click();
    expect(await page.locator("#dont-show-again").isChecked()).toBe(true);
    await page.mouse.click(5, 5);
    expect(await notice.count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("grainledger_dng_conversion_notice_dismissed"))).toBe("true");
    await page.reload();
    await page.locator("#destination-settings-root").waitFor();
    await page.locator("#rodivudivu-root").waitFor();
    expect(await notice.count()).toBe(0);
    await context.close();

    // A roll of JPEG and DNG photos needs no conversion.
    const fresh = await openStep(server, { ...roll, photos: [photos[0], join(server.home.root, "roll", "d.dng")] });
    await fresh.page.locator("#rodivudivu-root").waitFor();
    expect(await fresh.page.getByRole("dialog").count()).toBe(0);
    await fresh.context.close();
  });

  it("previews each frame's name as Apply gives it, and refuses names of only blanks or shared by two photos", async () => {
    const server = await startTestServer();
    const [jpeg] = jpegRoll(server.home.root, ["a.jpg"]);
    const tiff = join(server.home.root, "roll", "scan.tif");
    execFileSync("convert", ["-size", "60x40", "xc:gray", tiff]);
    const opened = await openStep(server, { photos: [jpeg, tiff], ...ROLL_RECORDS });
    // A TIFF's copy keeps ".tif"; the third example stands for no photo.
    // The examples are the back end's names, which arrive after the step is drawn.
    await expect
      .poll(() => opened.page.locator(".rodivudivu-example").allInnerTexts())
      .toEqual(["001.jpg", "002.tif", "003.jpg"]);
    expect(await opened.page.locator("#destination-name-problem").count()).toBe(0);
    await opened.context.close();

    const out = join(server.home.root, "out");
    const [blank] = jpegRoll(server.home.root, [" .jpg"]);
    const other = join(server.home.root, "other");
    mkdirSync(other);
    const twin = join(other, "a.jpg");
    execFileSync("convert", ["-size", "60x40", "xc:white", twin]);
    for (const [photos, problem] of [
      [
        [jpeg, blank],
        `The file name " .jpg" is only dots or blanks: add a tag or a text with a letter or digit to the pattern`,
      ],
      [[jpeg, twin], `Two photos would be written to the same file ${join(out, "a.jpg")}: ${jpeg} and ${twin}`],
    ] as const) {
      const { page, context } = await openStep(server, { photos: [...photos], ...ROLL_RECORDS });
      await page.getByRole("button", { name: /Create Copies/ }).click();
      await server.hook("dialog-answers", [out]);
      await page.getByRole("button", { name: "Choose Folder" }).click();
      await page.locator("#destination-folder").getByText(out).waitFor();
      const proceed = page.getByRole("button", { name: "Continue to Review →" });
      await expect.poll(() => proceed.isEnabled()).toBe(true);
      await page.locator("#rodivudivu-use-existing input").check();
      // The names are checked once the back end has given them.
      await page.locator("#destination-name-problem").getByText(problem).waitFor();
      expect(await page.locator("#destination-name-problem").innerText()).toBe(problem);
      expect(await proceed.isDisabled()).toBe(true);
      if (photos[1] === twin) await screenshots(page, "destination-name-problem");
      await page.locator("#rodivudivu-use-existing input").uncheck();
      await expect.poll(() => proceed.isEnabled()).toBe(true);
      await context.close();
    }
  });

  it("builds the names, picks a folder, dates frames and hands the record over", async () => {
    const server = await startTestServer();
    const photos = jpegRoll(server.home.root, ["f1.jpg", "f2.jpg", "f3.jpg"]);
    const { page, context } = await openStep(server, { photos, ...ROLL_RECORDS });
    expect(await page.locator("#destination-settings-header").innerText()).toContain(
      "Configure how your 3 photos will be processed and where they'll be saved.",
    );
    // The wizard's builder: no photo row, no apply button, the roll's own example names.
    expect(await page.getByRole("button", { name: "Select Photos" }).count()).toBe(0);
    expect(await page.getByRole("button", { name: "Apply Rename" }).count()).toBe(0);
    const zone = page.locator("#rodivudivu-pattern-zone");
    await drag(
      page,
      page.locator('.rodivudivu-chip[data-tag="FILM_NAME"]'),
      await center(zone.locator(".rodivudivu-item").first()),
    );
    await drag(
      page,
      page.locator('.rodivudivu-chip[data-tag="SPACE"]'),
      await center(zone.locator(".rodivudivu-item").nth(1)),
    );
    // The drop lands once the builder has drawn the pattern again.
    await expect
      .poll(() => zone.locator(".rodivudivu-item-label").allInnerTexts())
      .toEqual(["[FILM NAME]", "[SPACE]", "[COUNTER]"]);
    await page.getByLabel("Replace spaces with dashes").check();
    expect(await page.locator(".rodivudivu-example").allInnerTexts()).toEqual([
      "Kodak-Portra-400-001.jpg",
      "Kodak-Portra-400-002.jpg",
      "Kodak-Portra-400-003.jpg",
    ]);
    // Lens mode "none": the lens chips come last and cannot be used.
    const last = await page
      .locator(".rodivudivu-chip")
      .evaluateAll((els) => els.slice(-3).map((e) => (e as HTMLElement).dataset.tag));
    expect(last).toEqual(["LENS_NAME", "FOCAL_LENGTH", "MAX_APERTURE"]);

    const proceed = page.getByRole("button", { name: "Continue to Review →" });
    await page.getByRole("button", { name: /Create Copies/ }).click();
    expect(await page.locator("#destination-folder").innerText()).toBe("No folder selected");
    expect(await proceed.isDisabled()).toBe(true);
    const out = join(server.home.root, "out");
    await server.hook("dialog-answers", [out]);
    await page.getByRole("button", { name: "Choose Folder" }).click();
    await page.locator("#destination-folder").getByText(out).waitFor();
    expect(await proceed.isEnabled()).toBe(true);
    const dialogs = await server.record<{ op: string; args: { directory: boolean; title: string } }[]>("dialogs");
    expect(dialogs.map((d) => [d.op, d.args.directory, d.args.title])).toEqual([
      ["dialog_open", true, "Select Destination Folder"],
    ]);
    await page.locator("#destination-settings-content").evaluate((el) => el.scrollTo(0, 0));
    await screenshots(page, "destination-step");

    await page.getByRole("button", { name: "Per Frame" }).click();
    await page.getByText("No frames dated yet. Undated frames use today.").waitFor();
    await page.getByRole("button", { name: "Assign dates →" }).click();
    const editor = page.locator("#frame-dates-root");
    await editor.waitFor();
    // The thumbnails come from the back end's previews.
    await page.getByAltText("Frame 3").waitFor();
    const tiles = page.getByRole("option");
    await tiles.nth(1).click();
    await tiles.nth(2).click({ modifiers: ["Shift"] });
    expect(await page.locator("#frame-dates-assign").innerText()).toBe("Assign to 2 frames");
    await page.getByLabel("Date for selected frames").fill("2025-05-03");
    await page.locator("#frame-dates-assign").click();
    await tiles.nth(0).click();
    await page.getByLabel("Date for selected frames").fill("2025-05-01");
    await page.locator("#frame-dates-assign").click();
    await page.getByText("Dates on this roll · 3/3 set").waitFor();
    expect(await page.getByTitle("Select the frames with this date").allInnerTexts()).toEqual([
      "1 May 2025\n1",
      "3 May 2025\n2",
    ]);
    expect(await page.getByRole("button", { name: "Clear date" }).isDisabled()).toBe(true);
    await tiles.nth(2).click();
    await page.getByRole("button", { name: "Clear date" }).click();
    expect(await tiles.nth(2).locator(".frame-dates-day").innerText()).toBe("3 May 2025");
    expect(await tiles.nth(2).locator(".frame-dates-day").getAttribute("class")).toContain("frame-dates-day-inherited");
    await screenshots(page, "destination-frame-dates");
    await page.getByRole("button", { name: "Done" }).click();
    await page
      .getByText("2 of 3 frames dated · 2 dates on this roll. Undated frames follow the previous dated frame.")
      .waitFor();
    // The builder is shown afresh from the step's values.
    expect(await zone.locator(".rodivudivu-item-label").allInnerTexts()).toEqual([
      "[FILM NAME]",
      "[SPACE]",
      "[COUNTER]",
    ]);

    await proceed.click();
    const record = await handedOver(page);
    expect(record).toMatchObject({
      destinationType: "copy",
      destinationPath: out,
      counterPadding: 3,
      dateFormat: "YYYY-MM-DD",
      replaceDashes: true,
      dateValue: "per_frame",
      frameDates: { [photos[0]]: "2025-05-01", [photos[1]]: "2025-05-03" },
      useExistingFilenames: false,
    });
    expect(record.filenamePattern.map((p: { value: string }) => p.value)).toEqual(["FILM_NAME", "SPACE", "COUNTER"]);
    await context.close();
  });

  it("is reached through the wizard and shows every choice again after the review step", async () => {
    const server = await startTestServer();
    const photos = jpegRoll(server.home.root, ["w1.jpg", "w2.jpg"]);
    const { page, context } = await openPage(browser, server);
    await page.locator("#photo-selection-step").waitFor();
    await toFilmStep(page, server, photos, "2 frames loaded");
    await continueWithTypedFilm(page, { manufacturer: "Ilford", name: "HP5 Plus", iso: "400", format: "35mm" });
    const camera = page.locator("#camera-manual-entry-form");
    await camera.getByLabel("Manufacturer", { exact: true }).fill("Leica");
    await camera.getByLabel("Model", { exact: true }).fill("M6");
    await page.click("#camera-continue-button");
    await page.getByRole("button", { name: "Continue Without Lens Data →" }).click();

    await page.locator("#destination-settings-root").waitFor();
    expect(await page.locator("#destination-settings-header").innerText()).toContain(
      "Configure how your 2 photos will be processed and where they'll be saved.",
    );
    await page.getByRole("button", { name: "CAMERA MODEL", exact: true }).click();
    await page.getByRole("button", { name: "FILM NAME", exact: true }).click();
    expect(await page.locator(".rodivudivu-example").allInnerTexts()).toEqual([
      "001Leica M6Ilford HP5 Plus.jpg",
      "002Leica M6Ilford HP5 Plus.jpg",
      "003Leica M6Ilford HP5 Plus.jpg",
    ]);
    await page.getByRole("button", { name: /Create Copies/ }).click();
    const out = join(server.home.root, "copies");
    await server.hook("dialog-answers", [out]);
    await page.getByRole("button", { name: "Choose Folder" }).click();
    await page.locator("#destination-folder").getByText(out).waitFor();
    await page.getByRole("button", { name: "Custom Date", exact: true }).click();
    await page.locator("#rodivudivu-custom-date-input").fill("2024-02-29");
    await page.getByRole("button", { name: "DDMMYY 171025", exact: true }).click();
    await page.locator("#destination-settings-content").evaluate((el) => el.scrollTo(0, 0));
    await screenshots(page, "destination-in-wizard");

    await page.getByRole("button", { name: "Continue to Review →" }).click();
    await page.locator("#review-step-root").waitFor();
    await page.click("#review-back-button");
    await page.locator("#destination-settings-root").waitFor();
    expect(await page.getByRole("button", { name: /Create Copies/ }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.locator("#destination-folder").innerText()).toBe(out);
    expect(await page.locator("#rodivudivu-pattern-zone .rodivudivu-item-label").allInnerTexts()).toEqual([
      "[COUNTER]",
      "[CAMERA MODEL]",
      "[FILM NAME]",
    ]);
    expect(await page.getByRole("button", { name: "Custom Date", exact: true }).getAttribute("aria-pressed")).toBe(
      "true",
    );
    expect(await page.locator("#rodivudivu-custom-date-input").inputValue()).toBe("2024-02-29");
    expect(await page.getByRole("button", { name: "DDMMYY 171025", exact: true }).getAttribute("aria-pressed")).toBe(
      "true",
    );
    await context.close();
  });
});
