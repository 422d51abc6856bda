// The film step in Chromium against the real back end: stored films picked, updated and saved
// as new (checked in the preset files), a film typed and saved, the duplicate question on
// Continue, the sidebar's search, chips and usage sections, and the film handed to the camera.
import { readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSuite, eventually, invokeCli, makeTempHome, screenshots, type Server, type TempHome } from "./harness";
import { continueAndBack, expectQuestion, toFilmStep } from "./roads";
import { presetFile, presetFileNames, presetsDir } from "./homeFiles";

const suite = browserSuite();

async function saveFilm(home: TempHome, film: Record<string, string | null>): Promise<void> {
  const preset = {
    id: "new",
    film_stock_type: null,
    icon: null,
    created: "2026-01-01T00:00:00Z",
    modified: "2026-01-01T00:00:00Z",
    ...film,
  };
  const answer = await invokeCli(home, "save_film_preset", { preset });
  expect(answer).toContain('"id":"/');
}

/** Photos → method → film, as a user gets there. */
async function openFilmStep(page: Page, srv: Server): Promise<void> {
  await page.locator("#photo-selection-step").waitFor();
  await toFilmStep(page, srv, ["/roll/frame 01.jpg", "/roll/frame 02.jpg"], "2 frames loaded");
  await page.locator("#film-step-root").waitFor();
}

const field = (page: Page, label: string) => page.locator("#film-manual-entry-form").getByLabel(label, { exact: true });
const card = (page: Page, name: string) =>
  page
    .locator("#film-preset-grid .film-preset-card")
    .filter({ has: page.locator(".wizard-sidebar-card__name", { hasText: new RegExp(`^${name}$`) }) });
const cardNames = (page: Page) => page.locator("#film-preset-grid .wizard-sidebar-card__name").allInnerTexts();
const chips = (page: Page, row: string) => page.locator(`#${row} .wizard-sidebar-chip`).allInnerTexts();

/** A stored 35mm Portra 400, C-41. */
const PORTRA_400 = {
  name: "Portra 400",
  manufacturer: "Kodak",
  film_name: "Portra",
  iso: "400",
  format: "35mm",
  film_stock_type: "Colour Negative (C-41)",
};

describe("the film step", () => {
  it("loads a stored film, updates it, saves it as new, and hands the film on", async () => {
    const home = makeTempHome();
    await saveFilm(home, PORTRA_400);
    await saveFilm(home, {
      name: "HP5 Plus",
      manufacturer: "Ilford",
      film_name: "HP5 Plus",
      iso: "400",
      format: "medium_format",
      film_stock_type: "Black & White (Standard)",
    });
    await saveFilm(home, {
      name: "Velvia 50",
      manufacturer: "Fujifilm",
      film_name: "Velvia",
      iso: "50",
      format: "35mm",
      film_stock_type: "Colour Reversal (Slide / E-6)",
    });
    // Velvia used twice and HP5 pinned: both promoted above the rest.
    const velviaKey = "fujifilm|velvia|50|35mm";
    await invokeCli(home, "record_preset_usage", { record: { camera_key: null, film_key: velviaKey, lens_keys: [] } });
    await invokeCli(home, "record_preset_usage", { record: { camera_key: null, film_key: velviaKey, lens_keys: [] } });
    await invokeCli(home, "set_preset_pinned", {
      kind: "film",
      key: "ilford|hp5 plus|400|medium_format",
      pinned: true,
    });

    const { server, page, context } = await suite.open(home);
    await openFilmStep(page, server);
    await eventually("the stored films", async () => (await cardNames(page)).length === 3);
    expect(await page.locator("#film-manual-entry-form h3").innerText()).toBe("Film Information");
    await eventually(
      "the usage sections",
      async () => (await page.locator("#film-preset-grid [role=separator]").count()) === 3,
    );
    expect(
      await page
        .locator("#film-preset-grid [role=separator]")
        .evaluateAll((els) => els.map((e) => e.getAttribute("aria-label"))),
    ).toEqual(["Pinned", "Frequently used", "All films"]);
    expect(await cardNames(page)).toEqual(["HP5 Plus", "Velvia 50", "Portra 400"]);
    expect(await chips(page, "film-filter-scroll-area")).toEqual(["All", "35mm", "Medium Format"]);
    expect(await chips(page, "film-type-filter-scroll-area")).toEqual([
      "All Types",
      "Black & White (Standard)",
      "Colour Negative (C-41)",
      "Colour Reversal (Slide / E-6)",
    ]);
    await screenshots(page, "film-step-stored");

    // Loading a film fills the form and lights its card.
    await card(page, "Portra 400").click();
    expect(await field(page, "Manufacturer").inputValue()).toBe("Kodak");
    expect(await field(page, "ISO").inputValue()).toBe("400");
    expect(await card(page, "Portra 400").getAttribute("aria-pressed")).toBe("true");
    expect(await page.locator(".film-format-option--selected").innerText()).toBe("35mm");
    expect(await page.locator("#film-preset-actions").count()).toBe(0);

    // An ISO that is no number stays as typed and the field says why; Continue waits for one.
    await field(page, "ISO").fill("1e3");
    expect(await field(page, "ISO").inputValue()).toBe("1e3");
    expect(await page.locator("#film-iso-input-error").innerText()).toBe("Expected a whole number from 1 to 65535");
    expect(await page.locator("[id$='-continue-button']").isDisabled()).toBe(true);
    await screenshots(page, "film-step-iso-refused");
    // A number shows the actions and unlights the card.
    await field(page, "ISO").fill("800");
    expect(await page.locator("#film-iso-input-error").count()).toBe(0);
    const actions = page.locator("#film-preset-actions");
    expect(await actions.getByRole("button").allInnerTexts()).toEqual(["Update Film Preset", "Save as New Film"]);
    expect(await card(page, "Portra 400").getAttribute("aria-pressed")).toBe("false");
    // Back to the loaded value: still modified.
    await field(page, "ISO").fill("400");
    await actions.waitFor();
    await field(page, "ISO").fill("800");

    await actions.getByRole("button", { name: "Update Film Preset" }).click();
    await eventually("the updated preset file", () => presetFile(home, "film_Portra_400.txt").includes("ISO: 800"));
    await expect.poll(() => actions.count()).toBe(0);
    expect(presetFileNames(home)).toEqual(["film_HP5_Plus.txt", "film_Portra_400.txt", "film_Velvia_50.txt"]);

    // Save as New: the name is the whole suggestion; a name typed by hand lasts until the next change.
    await field(page, "ISO").fill("1600");
    await actions.getByRole("button", { name: "Save as New Film" }).click();
    const nameField = page.getByPlaceholder("Film name");
    expect(await nameField.inputValue()).toBe("Kodak Portra 1600 35mm");
    await nameField.fill("Pushed Portra");
    expect(await nameField.inputValue()).toBe("Pushed Portra");
    await page.locator(".film-format-option", { hasText: "Medium Format" }).click();
    expect(await nameField.inputValue()).toBe("Kodak Portra 1600 Medium Format");
    await nameField.fill("Portra pushed");
    await screenshots(page, "film-step-save-as-new");
    await actions.getByRole("button", { name: "Save Film" }).click();
    await eventually("the new preset file", () => presetFileNames(home).includes("film_Portra_pushed.txt"));
    const saved = presetFile(home, "film_Portra_pushed.txt");
    expect(saved).toContain("ISO: 1600");
    expect(saved).toContain("Format: medium_format");
    await eventually(
      "the new card, lit",
      async () => (await card(page, "Portra pushed").getAttribute("aria-pressed")) === "true",
    );
    expect(await actions.count()).toBe(0);

    // Updating the film just saved writes to its own file, not to a new one.
    await field(page, "ISO").fill("3200");
    await actions.getByRole("button", { name: "Update Film Preset" }).click();
    await eventually("the same file updated", () => presetFile(home, "film_Portra_pushed.txt").includes("ISO: 3200"));
    expect(presetFileNames(home)).toHaveLength(4);

    // Continue hands the form over; coming back shows it again, with nothing loaded.
    await continueAndBack(page, "Continue to Camera →", "#camera-step-root", "#film-step-root");
    expect(await field(page, "Manufacturer").inputValue()).toBe("Kodak");
    expect(await field(page, "Film Name").inputValue()).toBe("Portra");
    expect(await field(page, "ISO").inputValue()).toBe("3200");
    expect(await page.locator(".film-format-option--selected").innerText()).toBe("Medium Format");
    expect(await page.locator("#film-preset-actions").count()).toBe(0);
    await eventually("the reloaded list", async () => (await cardNames(page)).length === 4);
    expect(await page.locator("#film-preset-grid .wizard-sidebar-card--selected").count()).toBe(0);
    await context.close();
  });

  it("types a film, saves it, and asks before Continue overwrites a film of that name", async () => {
    const server = await suite.serve();
    const home = server.home;
    const { page, context } = await openFilmStep_(server);
    expect(await page.locator("#film-manual-entry-form h3").innerText()).toBe("Enter Film Details");
    expect(await page.locator("#film-sidebar").innerText()).toContain("No film presets saved yet");
    await screenshots(page, "film-step-empty");

    const cont = page.locator("#film-continue-button");
    expect(await cont.isDisabled()).toBe(true);
    // Spaces alone change the field but mark nothing.
    await field(page, "Manufacturer").fill("   ");
    expect(await page.locator("#film-preset-actions").count()).toBe(0);
    await field(page, "Manufacturer").fill("Ilford");
    await field(page, "Film Name").fill("Delta");
    const save = page.getByRole("button", { name: "Save Film" });
    expect(await save.isDisabled()).toBe(true);
    await field(page, "ISO").fill("3200");
    expect(await page.getByPlaceholder("Film name").inputValue()).toBe("Ilford Delta 3200");
    expect(await save.isDisabled()).toBe(false);
    // Save Film needs no format; Continue does.
    expect(await cont.isDisabled()).toBe(true);
    expect(await cont.getAttribute("class")).toContain("btn-neutral");

    // The film type through the searchable dropdown.
    await page.locator("#film-manual-entry-form #custom-dropdown-button").click();
    await page.getByPlaceholder("Type to search...").fill("ortho");
    await page.locator("#custom-dropdown-menu").getByText("Orthochromatic B&W").click();
    await page.locator(".film-format-option", { hasText: "35mm" }).click();
    expect(await cont.getAttribute("class")).toContain("btn-success");

    // An emptied name field stores make and film name.
    await page.getByPlaceholder("Film name").fill("");
    await save.click();
    await eventually("the saved file", () => presetFileNames(home).includes("film_Ilford_Delta.txt"));
    const text = presetFile(home, "film_Ilford_Delta.txt");
    expect(text).toContain("Film Stock Type: Orthochromatic B&W");
    expect(text).toContain("ISO: 3200");
    await eventually("its card", async () => (await cardNames(page)).includes("Ilford Delta"));
    // Named exactly by make and film name: no second line.
    expect(await card(page, "Ilford Delta").locator(".wizard-sidebar-card__line").count()).toBe(0);

    // Save as New with the stored film's own name: Continue asks first.
    await field(page, "ISO").fill("400");
    await page.getByRole("button", { name: "Save as New Film" }).click();
    await page.getByPlaceholder("Film name").fill("ilford delta");
    await cont.click();
    const question = await expectQuestion(
      page,
      "Update Existing Film?",
      'A film named "ilford delta" already exists in My Films. Update it?',
    );
    await question.getByRole("button", { name: "Cancel" }).click();
    expect(await page.locator("#film-step-root").count()).toBe(1);
    expect(presetFile(home, "film_Ilford_Delta.txt")).toContain("ISO: 3200");

    await cont.click();
    await page.locator(".modal-confirm").getByRole("button", { name: "Update" }).click();
    await page.locator("#camera-step-root").waitFor();
    // The stored film takes its new name, file name included.
    expect(presetFileNames(home)).toEqual(["film_ilford_delta.txt"]);
    const updated = presetFile(home, "film_ilford_delta.txt");
    expect(updated).toContain("Preset Name: ilford delta");
    expect(updated).toContain("ISO: 400");
    await context.close();
  });

  it("takes the one film type a search leaves on Enter, and keeps the text while several are left", async () => {
    const server = await suite.serve();
    const home = server.home;
    const { page, context } = await openFilmStep_(server);
    await field(page, "Manufacturer").fill("Kodak");
    await field(page, "Film Name").fill("Tri-X");
    await field(page, "ISO").fill("400");
    const dropdown = page.locator("#film-manual-entry-form #custom-dropdown-button");
    const search = page.getByPlaceholder("Type to search...");
    await dropdown.click();
    // "c-41" leaves two types: Enter chooses neither and the text stays.
    await search.fill("c-41");
    await search.press("Enter");
    expect(await search.inputValue()).toBe("c-41");
    expect(await page.locator("#custom-dropdown-menu [role=option]").allInnerTexts()).toEqual([
      "Chromogenic B&W (C-41)",
      "Colour Negative (C-41)",
    ]);
    await search.fill("black");
    await screenshots(page, "film-type-search");
    await search.press("Enter");
    expect(await dropdown.innerText()).toBe("Black & White (Standard)");
    expect(await page.locator("#custom-dropdown-menu").count()).toBe(0);
    await screenshots(page, "film-type-chosen");
    await page.getByRole("button", { name: "Save Film" }).click();
    await eventually("the saved file", () => presetFileNames(home).length === 1);
    expect(presetFile(home, presetFileNames(home)[0])).toContain("Film Stock Type: Black & White (Standard)");
    await context.close();
  });

  it("Continue with a new name saves the film before the camera step", async () => {
    const server = await suite.serve();
    const home = server.home;
    const { page, context } = await openFilmStep_(server);
    await field(page, "Manufacturer").fill("Kodak");
    await field(page, "Film Name").fill("Tri-X");
    await field(page, "ISO").fill("400");
    await page.locator(".film-format-option", { hasText: "35mm" }).click();
    await page.getByRole("button", { name: "Save Film" }).click();
    await eventually("the first file", () => presetFileNames(home).length === 1);
    // The page takes the stored film once the answer is in, not when the file appears.
    await page.locator("#film-preset-grid .wizard-sidebar-card--selected").waitFor();
    await field(page, "ISO").fill("1600");
    await page.getByRole("button", { name: "Save as New Film" }).click();
    expect(await page.getByPlaceholder("Film name").inputValue()).toBe("Kodak Tri-X 1600 35mm");
    await page.locator("#film-continue-button").click();
    await page.locator("#camera-step-root").waitFor();
    expect(presetFileNames(home)).toEqual(["film_Kodak_Tri-X_1600_35mm.txt", "film_Kodak_Tri-X_400_35mm.txt"]);
    expect(presetFile(home, "film_Kodak_Tri-X_1600_35mm.txt")).toContain("ISO: 1600");
    await context.close();
  });

  it("shows a failing save in the error dialog, keeps the unsaved film for another try, and stays on the step when Continue's save fails", async () => {
    const server = await suite.serve();
    const home = server.home;
    const { page, context } = await openFilmStep_(server);
    // The presets folder becomes unusable under the running back end, and usable again.
    const dir = presetsDir(home);
    const breakFolder = () => {
      renameSync(dir, `${dir}.away`);
      writeFileSync(dir, "");
    };
    const mendFolder = () => {
      rmSync(dir);
      renameSync(`${dir}.away`, dir);
    };
    breakFolder();
    await field(page, "Manufacturer").fill("Kodak");
    await field(page, "Film Name").fill("Gold");
    await field(page, "ISO").fill("200");
    await page.locator(".film-format-option", { hasText: "35mm" }).click();
    const actions = page.locator("#film-preset-actions");
    await actions.getByRole("button", { name: "Save Film" }).click();
    const alert = page.locator(".modal-alert");
    await alert.waitFor();
    expect(await alert.locator(".modal-title").innerText()).toBe("Error");
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to save new preset: ./);
    await alert.getByRole("button", { name: "OK" }).click();
    expect(await page.locator(".modal-overlay").count()).toBe(0);
    // Nothing stored, nothing shown as stored: no card, the save box as it was.
    expect(await page.locator("#film-preset-grid .film-preset-card").count()).toBe(0);
    expect(await page.getByPlaceholder("Film name").inputValue()).toBe("Kodak Gold 200 35mm");
    expect(await actions.getByRole("button").allInnerTexts()).toEqual(["Save Film"]);
    expect(readdirSync(`${dir}.away`)).toEqual([]);
    await screenshots(page, "film-step-failed-save");

    // The same press saves once the folder is back.
    mendFolder();
    await actions.getByRole("button", { name: "Save Film" }).click();
    await page.locator("#film-preset-grid .wizard-sidebar-card--selected").waitFor();
    expect(presetFileNames(home)).toEqual(["film_Kodak_Gold_200_35mm.txt"]);

    // A failed update leaves the film changed and its card unlit, ready for another press.
    breakFolder();
    await field(page, "ISO").fill("250");
    await actions.getByRole("button", { name: "Update Film Preset" }).click();
    await alert.waitFor();
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to update preset: ./);
    await alert.getByRole("button", { name: "OK" }).click();
    expect(await actions.getByRole("button").allInnerTexts()).toEqual(["Update Film Preset", "Save as New Film"]);
    expect(await page.locator("#film-preset-grid .wizard-sidebar-card--selected").count()).toBe(0);
    expect(await card(page, "Kodak Gold 200 35mm").count()).toBe(1);
    expect(readFileSync(join(`${dir}.away`, "film_Kodak_Gold_200_35mm.txt"), "utf8")).toContain("ISO: 200");

    await field(page, "ISO").fill("400");
    await actions.getByRole("button", { name: "Save as New Film" }).click();
    await page.locator("#film-continue-button").click();
    await alert.waitFor();
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to save film preset: ./);
    await alert.getByRole("button", { name: "OK" }).click();
    expect(await page.locator("#film-manual-entry-form").count()).toBe(1);

    // With the folder back, the same Continue saves and moves on.
    mendFolder();
    await page.locator("#film-continue-button").click();
    await page.locator("#camera-step-root").waitFor();
    expect(presetFileNames(home)).toEqual(["film_Kodak_Gold_200_35mm.txt", "film_Kodak_Gold_400_35mm.txt"]);
    await context.close();
  });

  it("filters by search, format and film type, and says why the list is empty", async () => {
    const home = makeTempHome();
    await saveFilm(home, PORTRA_400);
    await saveFilm(home, {
      name: "Kodak Portra 400",
      manufacturer: "Kodak",
      film_name: "Portra",
      iso: "400",
      format: "medium_format",
      film_stock_type: null,
    });
    await saveFilm(home, {
      name: "HP5",
      manufacturer: "Ilford",
      film_name: "HP5 Plus",
      iso: "400",
      format: "medium_format",
      film_stock_type: "Black & White (Standard)",
    });
    const server = await suite.serve(home);
    const { page, context } = await openFilmStep_(server);
    await eventually("the stored films", async () => (await cardNames(page)).length === 3);
    expect(await cardNames(page)).toEqual(["HP5", "Kodak Portra 400", "Portra 400"]);
    expect(await card(page, "Kodak Portra 400").locator(".wizard-sidebar-card__line").innerText()).toBe("Kodak Portra");
    expect(await card(page, "HP5").locator(".wizard-sidebar-card__line").innerText()).toBe("Ilford HP5 Plus");
    expect(await card(page, "HP5").locator(".wizard-sidebar-card__small").innerText()).toBe("ISO 400 • Medium Format");

    await page.locator("#film-sidebar-header button").click();
    const search = page.getByPlaceholder("Search films...");
    expect(await search.evaluate((el) => el === document.activeElement)).toBe(true);
    await search.fill("portra 400");
    expect(await cardNames(page)).toEqual(["Portra 400", "Kodak Portra 400"]);
    // Chips come from every film, not only the ones found.
    expect(await chips(page, "film-type-filter-scroll-area")).toEqual([
      "All Types",
      "Black & White (Standard)",
      "Colour Negative (C-41)",
    ]);

    await page.locator("#film-filter-scroll-area").getByRole("button", { name: "Medium Format" }).click();
    expect(await cardNames(page)).toEqual(["Kodak Portra 400"]);
    await page.locator("#film-type-filter-scroll-area").getByRole("button", { name: "Colour Negative (C-41)" }).click();
    expect(await page.locator("#film-preset-list-container").innerText()).toBe(
      'No films found matching "portra 400" with format "medium_format"',
    );
    // Hiding the search keeps its text filtering.
    await page.locator("#film-sidebar-header button").click();
    expect(await page.locator("#film-search-expandable").count()).toBe(0);
    await page.locator("#film-type-filter-scroll-area").getByRole("button", { name: "All Types" }).click();
    expect(await cardNames(page)).toEqual(["Kodak Portra 400"]);
    await page.locator("#film-filter-scroll-area").getByRole("button", { name: "All" }).click();
    await page.locator("#film-sidebar-header button").click();
    await page.getByPlaceholder("Search films...").fill("velvia");
    expect(await page.locator("#film-preset-list-container").innerText()).toBe('No films found matching "velvia"');
    await page.getByPlaceholder("Search films...").fill("");
    await page
      .locator("#film-type-filter-scroll-area")
      .getByRole("button", { name: "Black & White (Standard)" })
      .click();
    expect(await cardNames(page)).toEqual(["HP5"]);

    // A pin click moves the film under "Pinned" without loading it.
    await page.locator("#film-type-filter-scroll-area").getByRole("button", { name: "All Types" }).click();
    await card(page, "Portra 400").getByRole("button", { name: "Pin to top" }).click();
    await eventually("the pinned section", async () => (await cardNames(page))[0] === "Portra 400");
    expect(await page.locator("#film-preset-grid [role=separator]").first().getAttribute("aria-label")).toBe("Pinned");
    expect(await field(page, "Manufacturer").inputValue()).toBe("");

    // The wide list lies over the form.
    await page.locator("#film-sidebar-expand-tab").click();
    await eventually("the widened sidebar", async () => {
      const box = await page.locator("#film-sidebar").boundingBox();
      return box !== null && box.width > 700;
    });
    expect(await page.locator("#film-sidebar-expand-tab").innerText()).toBe("◀");
    await context.close();
  });
});

async function openFilmStep_(srv: Server) {
  const opened = await suite.page(srv);
  await openFilmStep(opened.page, srv);
  return opened;
}
