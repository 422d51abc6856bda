// The film type from the film step to the photos, in Chromium against the real back end and
// ExifTool: a type picked and taken off again (by pointer and by keyboard) writes none, and a
// saved film whose type this installation does not know shows it on the film step and on
// Review, the photos carry what Review showed, and a tagging again without it takes it out.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, invokeCli, makeTempHome, SCREENSHOT_SIZES, screenshots, type Server } from "./harness";
import { toFilmStep } from "./roads";
import { readTags, type Tags } from "./reviewPage";

const suite = browserSuite();

/** Two small JPEGs in another script's folder, chosen in the photo step; the film step shows. */
async function rollAtFilmStep(page: Page, server: Server): Promise<string[]> {
  const folder = join(server.home.root, "Плёнка 7 – 富士");
  mkdirSync(folder, { recursive: true });
  const photos = ["Kadr 01.jpg", "写真 02.jpg"].map((name, i) => {
    const path = join(folder, name);
    execFileSync("convert", ["-size", "40x30", `xc:rgb(${60 + i * 80},90,120)`, path]);
    return path;
  });
  await page.locator("#photo-selection-step").waitFor();
  await toFilmStep(page, server, photos, "2 frames loaded");
  await page.locator("#film-step-root").waitFor();
  return photos;
}

const typeButton = (page: Page) => page.locator("#film-manual-entry-form #custom-dropdown-button");
const typeList = (page: Page) => page.locator("#film-manual-entry-form #custom-dropdown-menu");
const typeSearch = (page: Page) => page.locator("#film-manual-entry-form .custom-dropdown__search");

/** Whether the keyboard is on the closed type list. */
const onTypeList = (page: Page) => typeButton(page).evaluate((el) => el === document.activeElement);

/** Reaches the closed type list as a keyboard user does: Tab from the ISO field before it. */
async function tabToTypeList(page: Page): Promise<void> {
  await page.focus("#film-iso-input");
  await page.keyboard.press("Tab");
  expect(await onTypeList(page)).toBe(true);
}

async function typeFilm(page: Page): Promise<void> {
  await page.fill("#film-manufacturer-input", "Foma");
  await page.fill("#film-name-input", "Fomapan");
  await page.fill("#film-iso-input", "100");
  await page.locator(".film-format-option", { hasText: "35mm" }).first().click();
}

/** From the film step on through camera, lenses (none) and destination (in place, a fixed
 * day) to Review, the first time or again. */
async function filmToReview(page: Page): Promise<void> {
  await page.click("#film-continue-button");
  await page.fill("#camera-manufacturer-input", "Zenit");
  await page.fill("#camera-model-input", "E");
  await page.click("#camera-continue-button");
  await page.locator("#lenses-step-root").waitFor();
  await page.locator(".lenses-step__continue").click();
  await page.locator("#destination-settings-root").waitFor();
  // The step comes back as it was left; the first time, the date and the names are chosen.
  const customDate = page.getByRole("button", { name: "Custom Date" });
  if ((await customDate.count()) > 0) {
    await customDate.click();
    await page.fill("#rodivudivu-custom-date-input", "2025-10-17");
    await page.locator("#rodivudivu-use-existing input").check();
  }
  await page.getByRole("button", { name: "Continue to Review →" }).click();
  // Its cards once they have come in, so that a screenshot shows them where they stay.
  await page
    .locator("#review-step-content")
    .evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
}

/** Applies the roll on Review and waits for the success screen. */
async function apply(page: Page): Promise<void> {
  await page.getByRole("button", { name: "Apply Metadata →" }).click();
  await page.locator("#review-success-container").waitFor({ timeout: 60_000 });
}

/** Back from Review, step by step, to the film step. */
async function reviewToFilm(page: Page): Promise<void> {
  await page.click("#review-back-button");
  for (const root of ["#destination-settings-root", "#lenses-step-root", "#camera-step-root"]) {
    await page.locator(root).waitFor();
    await page
      .locator(root)
      .getByRole("button", { name: /^← Back/ })
      .click();
  }
  await page.locator("#film-step-root").waitFor();
}

/** The screenshots of `name` with `shown` scrolled into sight in the smallest window first. */
async function screenshotsShowing(page: Page, name: string, shown: Locator): Promise<void> {
  await page.setViewportSize(SCREENSHOT_SIZES[0]);
  await shown.scrollIntoViewIfNeeded();
  await screenshots(page, name);
}

/** The film type each photo carries: its IPTC keywords and its StockType. */
const typeTags = (tags: Tags[]) =>
  tags.map((t) => ({ keywords: t["IPTC:Keywords"], stockType: t["XMP-grainledger:StockType"] }));

describe("the film type", () => {
  it("picked and taken off again with the list's first entry is written nowhere", async () => {
    const { server, page } = await suite.open();
    const photos = await rollAtFilmStep(page, server);
    await typeFilm(page);
    expect(await typeButton(page).innerText()).toBe("Select film type...");
    await typeButton(page).click();
    const entries = await typeList(page).getByRole("option").allInnerTexts();
    expect(entries[0]).toBe("No film type");
    await typeList(page).getByText("Colour Negative (C-41)").click();
    expect(await typeButton(page).innerText()).toBe("Colour Negative (C-41)");

    await typeButton(page).click();
    await typeList(page).getByText("No film type").click();
    expect(await typeButton(page).innerText()).toBe("Select film type...");
    expect(await typeList(page).count()).toBe(0);
    await screenshotsShowing(page, "film-type-taken-off", typeButton(page));
    await filmToReview(page);
    expect(await page.locator("#review-summary-film").innerText()).toBe("Film\nFoma Fomapan\nISO 100 • 35mm");
    await apply(page);
    expect(typeTags(readTags(photos))).toEqual([
      { keywords: undefined, stockType: undefined },
      { keywords: undefined, stockType: undefined },
    ]);
  });

  it("taken off by keyboard after a tagging with it, so that the tagging again takes it out of the photos", async () => {
    const { server, page } = await suite.open();
    const photos = await rollAtFilmStep(page, server);
    await typeFilm(page);
    // Picked by keyboard: the list opens on Enter, its search takes the one type left.
    await tabToTypeList(page);
    await page.keyboard.press("Enter");
    await typeSearch(page).waitFor();
    await page.keyboard.type("e-6");
    await page.keyboard.press("Enter");
    expect(await typeButton(page).innerText()).toBe("Colour Reversal (Slide / E-6)");
    expect(await onTypeList(page)).toBe(true);
    await filmToReview(page);
    expect(await page.locator("#review-summary-film-type").innerText()).toBe(
      "Film type: Colour Reversal (Slide / E-6)",
    );
    await screenshots(page, "review-film-type");
    await apply(page);
    expect(typeTags(readTags(photos))[0]).toEqual({
      keywords: "Colour Reversal (Slide / E-6)",
      stockType: "Colour Reversal (Slide / E-6)",
    });

    // Back to Film: the old type is still there, until Backspace on the closed list takes it off.
    // From there on the keyboard stays on the list through every pick and Escape.
    await reviewToFilm(page);
    expect(await typeButton(page).innerText()).toBe("Colour Reversal (Slide / E-6)");
    await tabToTypeList(page);
    await page.keyboard.press("Backspace");
    expect(await typeButton(page).innerText()).toBe("Select film type...");
    // Picked again, and taken off through the list's own first entry, by keyboard.
    await page.keyboard.press("Enter");
    await page.keyboard.type("ortho");
    await page.keyboard.press("Enter");
    expect(await typeButton(page).innerText()).toBe("Orthochromatic B&W");
    await page.keyboard.press("Enter");
    await page.keyboard.type("no film");
    await page.keyboard.press("Enter");
    expect(await typeButton(page).innerText()).toBe("Select film type...");
    // Escape closes the list and picks nothing, the one type its search leaves neither.
    await page.keyboard.press("Enter");
    await page.keyboard.type("ortho");
    await page.keyboard.press("Escape");
    expect(await typeList(page).count()).toBe(0);
    expect(await typeButton(page).innerText()).toBe("Select film type...");
    expect(await onTypeList(page)).toBe(true);
    // Backspace inside the search edits the search and leaves the type alone.
    await page.keyboard.press("Enter");
    expect((await typeList(page).getByRole("option").allInnerTexts())[0]).toBe("No film type");
    await page.keyboard.type("c-41");
    await page.keyboard.press("Backspace");
    expect(await typeSearch(page).inputValue()).toBe("c-4");
    await page.keyboard.press("Control+A");
    await page.keyboard.type("negative (c-41");
    await page.keyboard.press("Enter");
    expect(await typeButton(page).innerText()).toBe("Colour Negative (C-41)");
    await page.keyboard.press("Delete");
    expect(await typeButton(page).innerText()).toBe("Select film type...");

    await filmToReview(page);
    expect(await page.locator("#review-summary-film-type").count()).toBe(0);
    await apply(page);
    expect(typeTags(readTags(photos))).toEqual([
      { keywords: undefined, stockType: undefined },
      { keywords: undefined, stockType: undefined },
    ]);
  });

  it("of a saved film that this installation does not know is shown, lands as Review showed it, and goes when taken off", async () => {
    const home = makeTempHome();
    // A film from another installation: its custom type is listed in no configuration here.
    const preset = {
      id: "new",
      name: "ORWO Reversal",
      manufacturer: "ORWO",
      film_name: "UN 54",
      iso: "100",
      format: "35mm",
      film_stock_type: "orwo-style-reversal",
      icon: null,
      created: "2026-01-01T00:00:00Z",
      modified: "2026-01-01T00:00:00Z",
    };
    expect(await invokeCli(home, "save_film_preset", { preset })).toContain('"id":"/');
    const { server, page } = await suite.open(home);
    const photos = await rollAtFilmStep(page, server);
    await page.locator("#film-preset-grid .film-preset-card", { hasText: "ORWO Reversal" }).click();
    expect(await page.locator("#film-manufacturer-input").inputValue()).toBe("ORWO");
    const shown = "Unknown type (orwo-style-reversal)";
    expect(await typeButton(page).innerText()).toBe(shown);
    await screenshotsShowing(page, "film-type-unknown", typeButton(page));
    // In the list too, right after the entry that takes it off, marked as the one chosen.
    await typeButton(page).click();
    const options = typeList(page).getByRole("option");
    expect((await options.allInnerTexts()).slice(0, 2)).toEqual(["No film type", shown]);
    expect(await options.nth(1).getAttribute("aria-selected")).toBe("true");
    await screenshotsShowing(page, "film-type-unknown-list", options.nth(1));
    await page.locator("#film-content-header").click();
    await expect.poll(() => typeList(page).count()).toBe(0);

    await filmToReview(page);
    const card = await page.locator("#review-summary-film-type").innerText();
    expect(card).toBe(`Film type: ${shown}`);
    await screenshots(page, "review-film-type-unknown");
    await apply(page);
    // The keyword is the text Review showed; StockType keeps the film's own value.
    expect(typeTags(readTags(photos))).toEqual([
      { keywords: shown, stockType: "orwo-style-reversal" },
      { keywords: shown, stockType: "orwo-style-reversal" },
    ]);

    // Taken off and tagged again: the keyword goes with the type.
    await reviewToFilm(page);
    expect(await typeButton(page).innerText()).toBe(shown);
    await typeButton(page).click();
    await typeList(page).getByText("No film type").click();
    expect(await typeButton(page).innerText()).toBe("Select film type...");
    await filmToReview(page);
    expect(await page.locator("#review-summary-film-type").count()).toBe(0);
    await apply(page);
    expect(typeTags(readTags(photos))).toEqual([
      { keywords: undefined, stockType: undefined },
      { keywords: undefined, stockType: undefined },
    ]);
  });
});
