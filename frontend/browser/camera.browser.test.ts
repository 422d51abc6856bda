// The camera step in Chromium against the real back end: stored formats reduced, frame-size
// fall-backs, the film's format preselecting its chip, size chips, name rules, Update and
// Save as New checked in the preset files, a failing save, the update question on Continue,
// and the camera handed to the lenses step.
import { existsSync, mkdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSuite, eventually, invokeCli, makeTempHome, screenshots, type Server, type TempHome } from "./harness";
import { continueAndBack, continueWithTypedFilm, expectQuestion, toFilmStep } from "./roads";
import { presetFile, presetFileNames, presetsDir } from "./homeFiles";

const suite = browserSuite();

const TIME = "2026-01-01T00:00:00Z";

async function saveCamera(home: TempHome, camera: Record<string, unknown>): Promise<void> {
  const preset = {
    id: "new",
    serial: "",
    supported_frame_sizes: null,
    interchangeable_backs: false,
    created: TIME,
    modified: TIME,
    ...camera,
  };
  expect(await invokeCli(home, "save_camera_preset", { preset })).toContain('"id":"/');
}

/** Photos → method → a film typed in (its format chosen) → the camera step. */
async function openCameraStep(srv: Server, filmFormat = "35mm") {
  const opened = await suite.page(srv);
  const { page } = opened;
  await page.locator("#photo-selection-step").waitFor();
  await toFilmStep(page, srv, ["/roll/frame 01.jpg"], "1 frame loaded");
  await continueWithTypedFilm(page, { manufacturer: "Kodak", name: "Portra", iso: "400", format: filmFormat });
  await page.locator("#camera-manual-entry-form").waitFor();
  return opened;
}

const form = (page: Page) => page.locator("#camera-manual-entry-form");
const field = (page: Page, label: string) => form(page).getByLabel(label, { exact: true });
const cardNames = (page: Page) => page.locator("#camera-preset-grid .wizard-sidebar-card__name").allInnerTexts();
const card = (page: Page, name: string) =>
  page.locator("#camera-preset-grid .camera-preset-card").filter({
    has: page.locator(".wizard-sidebar-card__name", { hasText: new RegExp(`^${name}$`) }),
  });
const chipTexts = (page: Page, row: string) => page.locator(`#${row} .wizard-sidebar-chip`).allInnerTexts();
const activeChip = (page: Page, row: string) => page.locator(`#${row} .wizard-sidebar-chip--active`).innerText();
const chip = (page: Page, row: string, name: string) =>
  page.locator(`#${row}`).getByRole("button", { name, exact: true });
const litType = (page: Page) => page.locator(".camera-type-option--selected").allInnerTexts();
const litSizes = (page: Page) => page.locator(".camera-frame-size-option--selected").allInnerTexts();
const panel = (page: Page) => page.locator("#camera-preset-management");

describe("the camera step", () => {
  it("reduces stored formats, falls back to frame sizes, preselects the film's format, updates and saves as new", async () => {
    const home = makeTempHome();
    await saveCamera(home, {
      name: "RB67",
      manufacturer: "Mamiya",
      model: "RB67 Pro S",
      film_format: "medium_format_6x7",
    });
    await saveCamera(home, { name: "Elph", manufacturer: "Canon", model: "Canon Elph", film_format: "aps_16x24" });
    await saveCamera(home, {
      name: "Nikon F3",
      manufacturer: "Nikon",
      model: "F3",
      serial: "1234",
      film_format: "35mm",
      supported_frame_sizes: ["24x36", "18x24"],
    });
    await saveCamera(home, { name: "SX-70", manufacturer: "Polaroid", model: "SX-70", film_format: "instant" });
    const server = await suite.serve(home);
    const { page, context } = await openCameraStep(server, "Medium Format");

    // The film's medium format picks its chip; reduced, medium format has no size row.
    await eventually("the preselected chip", async () => (await cardNames(page)).join() === "RB67");
    expect(await activeChip(page, "camera-format-filter-scroll-area")).toBe("Medium Format");
    expect(await chipTexts(page, "camera-format-filter-scroll-area")).toEqual([
      "All",
      "35mm",
      "APS",
      "Instant",
      "Medium Format",
    ]);
    expect(await page.locator("#camera-sub-format-filter").count()).toBe(0);
    expect(await form(page).locator("h3").innerText()).toBe("Camera Information");
    await screenshots(page, "camera-step-stored");

    // A stored sub-format loads as its main format, with its type's fall-back size.
    await card(page, "RB67").click();
    expect(await litType(page)).toEqual(["Medium Format"]);
    expect(await litSizes(page)).toEqual(["6×6"]);
    expect(await field(page, "Manufacturer").inputValue()).toBe("Mamiya");
    expect(await card(page, "RB67").locator(".wizard-sidebar-card__line").innerText()).toBe("Mamiya RB67 Pro S");
    expect(await page.locator("#camera-frame-size-option, .camera-frame-size-option").allInnerTexts()).toEqual([
      "6×6",
      "6×7",
      "6×9",
      "6×4.5",
      "6×8",
      "6×12",
      "6×17",
    ]);

    // APS: "aps_16x24" is listed as APS; its size row holds the camera's own frame size, which
    // keeps it (only the form takes the reduced "aps").
    await chip(page, "camera-format-filter-scroll-area", "APS").click();
    expect(await chipTexts(page, "camera-sub-format-filter-scroll-area")).toEqual(["All", "16x24"]);
    await chip(page, "camera-sub-format-filter-scroll-area", "16x24").click();
    expect(await cardNames(page)).toEqual(["Elph"]);
    await screenshots(page, "camera-aps-size-chip");
    // The model already begins with the make: the second line is the model alone.
    expect(await card(page, "Elph").locator(".wizard-sidebar-card__line").innerText()).toBe("Canon Elph");
    await card(page, "Elph").click();
    // "Classic" is kept but lights none of the APS sizes.
    expect(await litType(page)).toEqual(["APS"]);
    expect(await litSizes(page)).toEqual([]);

    // Instant: a size chip of its own; changing the format chip resets it.
    await chip(page, "camera-format-filter-scroll-area", "Instant").click();
    await chip(page, "camera-sub-format-filter-scroll-area", "instant").click();
    expect(await cardNames(page)).toEqual(["SX-70"]);
    await chip(page, "camera-format-filter-scroll-area", "35mm").click();
    expect(await cardNames(page)).toEqual(["Nikon F3"]);
    expect(await card(page, "Nikon F3").locator(".wizard-sidebar-card__small").innerText()).toBe("Serial: 1234");
    await chip(page, "camera-format-filter-scroll-area", "Instant").click();
    expect(await activeChip(page, "camera-sub-format-filter-scroll-area")).toBe("All");
    await chip(page, "camera-format-filter-scroll-area", "All").click();

    // A camera type button empties the sizes and marks the form modified; the card stays lit.
    await page.locator(".camera-type-option", { hasText: "35mm" }).click();
    expect(await litSizes(page)).toEqual([]);
    expect(await card(page, "Elph").getAttribute("aria-pressed")).toBe("true");
    await page.locator(".camera-frame-size-option", { hasText: "Full Frame" }).click();
    await page.locator(".camera-frame-size-option", { hasText: "Half Frame" }).click();
    expect(await panel(page).getByRole("button").allInnerTexts()).toEqual([
      "Update Camera Preset",
      "Save as New Camera",
    ]);
    await panel(page).getByRole("button", { name: "Update Camera Preset" }).click();
    await eventually("the updated file", () => presetFile(home, "camera_Elph.txt").includes("Format: 35mm"));
    expect(presetFile(home, "camera_Elph.txt")).toContain("Supported Frame Sizes: 24x36, 18x24");
    await expect.poll(() => panel(page).count()).toBe(0);

    // Save as New: the composed name, renewed by every edit while the field shows.
    await field(page, "Model").fill("Elph II");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    const name = page.getByPlaceholder("Camera name");
    expect(await name.inputValue()).toBe("Canon Elph II");
    expect(await page.locator("#camera-preset-grid .wizard-sidebar-card--selected").count()).toBe(0);
    await name.fill("Backup Elph");
    await page.locator("#camera-serial-input").fill("77");
    expect(await name.inputValue()).toBe("Canon Elph II");
    await name.fill("Backup Elph");
    // Cancel goes back to the loaded camera's buttons.
    await panel(page).getByRole("button", { name: "Cancel" }).click();
    expect(await card(page, "Elph").getAttribute("aria-pressed")).toBe("true");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await name.fill("Backup Elph");
    await screenshots(page, "camera-step-save-as-new");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await eventually("the new file", () => presetFileNames(home).includes("camera_Backup_Elph.txt"));
    expect(presetFile(home, "camera_Backup_Elph.txt")).toContain("Camera Model: Elph II");
    // One camera more: the film's format picks its chip again.
    await eventually(
      "the film's chip again",
      async () => (await activeChip(page, "camera-format-filter-scroll-area")) === "Medium Format",
    );
    await chip(page, "camera-format-filter-scroll-area", "All").click();
    expect(await card(page, "Backup Elph").getAttribute("aria-pressed")).toBe("true");

    // The form stays modified and "Update" writes to the camera loaded before.
    await panel(page).getByRole("button", { name: "Update Camera Preset" }).click();
    await eventually("the earlier camera updated", () =>
      presetFile(home, "camera_Elph.txt").includes("Camera Model: Elph II"),
    );
    expect(presetFileNames(home)).toHaveLength(5);

    // Continue hands the form over; coming back shows it again with nothing loaded.
    await continueAndBack(page, "Continue to Lenses →", "#lenses-step-root", "#camera-manual-entry-form");
    expect(await field(page, "Manufacturer").inputValue()).toBe("Canon");
    expect(await field(page, "Model").inputValue()).toBe("Elph II");
    expect(await page.locator("#camera-serial-input").inputValue()).toBe("77");
    expect(await litType(page)).toEqual(["35mm"]);
    expect(await litSizes(page)).toEqual(["Full Frame", "Half Frame"]);
    expect(await panel(page).count()).toBe(0);
    await context.close();
  });

  it("a failing save shows its error and keeps the form modified", async () => {
    const home = makeTempHome();
    await saveCamera(home, {
      name: "Nikon F3",
      manufacturer: "Nikon",
      model: "F3",
      film_format: "35mm",
      supported_frame_sizes: ["24x36"],
    });
    const server = await suite.serve(home);
    const { page, context } = await openCameraStep(server);
    await eventually("the stored camera", async () => (await cardNames(page)).length === 1);
    await card(page, "Nikon F3").click();

    // The presets folder becomes unusable under the running back end.
    const dir = presetsDir(home);
    renameSync(dir, `${dir}.away`);
    writeFileSync(dir, "");
    await field(page, "Model").fill("F3HP");
    await panel(page).getByRole("button", { name: "Update Camera Preset" }).click();
    const alert = page.locator(".modal-alert");
    await alert.waitFor();
    expect(await alert.locator(".modal-title").innerText()).toBe("Error");
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to update preset: ./);
    await alert.getByRole("button", { name: "OK" }).click();
    expect(await panel(page).getByRole("button", { name: "Update Camera Preset" }).count()).toBe(1);

    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await page.getByPlaceholder("Camera name").fill("Nikon F3HP");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await alert.waitFor();
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to save new preset: ./);
    await alert.getByRole("button", { name: "OK" }).click();
    // Nothing unsaved is listed; the name field stays to try again.
    expect(await cardNames(page)).toEqual(["Nikon F3"]);
    expect(await page.getByPlaceholder("Camera name").inputValue()).toBe("Nikon F3HP");

    rmSync(dir);
    renameSync(`${dir}.away`, dir);
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await eventually("the saved file", () => existsSync(join(dir, "camera_Nikon_F3HP.txt")));
    await eventually("its card", async () => (await cardNames(page)).includes("Nikon F3HP"));
    expect(presetFile(home, "camera_Nikon_F3.txt")).toContain("Camera Model: F3\n");
    await context.close();
  });

  it("Continue: white space counts, a stored name is asked about, a new name is saved first", async () => {
    const server = await suite.serve();
    const home = server.home;
    mkdirSync(presetsDir(home), { recursive: true });
    const { page, context } = await openCameraStep(server);
    expect(await form(page).locator("h3").innerText()).toBe("Enter Camera Details");
    expect(await page.locator("#camera-sidebar").innerText()).toContain("No camera presets saved yet");
    await screenshots(page, "camera-step-empty");

    const cont = page.locator("#camera-continue-button");
    expect(await cont.isDisabled()).toBe(true);
    await field(page, "Model").fill(" ");
    expect(await panel(page).count()).toBe(0);
    await field(page, "Manufacturer").fill(" ");
    expect(await cont.isDisabled()).toBe(false);
    expect(await cont.getAttribute("class")).toContain("btn-success");

    // A camera typed without a type: Continue saves nothing and hands over no type.
    await field(page, "Manufacturer").fill("Rollei");
    await field(page, "Model").fill("35");
    expect(await page.getByPlaceholder("Camera name").inputValue()).toBe("Rollei 35");
    await cont.click();
    await page.locator("#lenses-step-root").waitFor();
    expect(presetFileNames(home)).toEqual([]);
    await page
      .locator("#lenses-step-root")
      .getByRole("button", { name: /^← Back/ })
      .click();
    await page.locator("#camera-manual-entry-form").waitFor();
    expect(await field(page, "Model").inputValue()).toBe("35");
    expect(await litType(page)).toEqual([]);
    expect(await page.locator("#camera-frame-size-selection").count()).toBe(0);

    await field(page, "Manufacturer").fill("Hasselblad");
    await field(page, "Model").fill("Hasselblad 500C/M");
    expect(await page.getByPlaceholder("Camera name").inputValue()).toBe("Hasselblad 500C/M");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await eventually("the stored camera", async () => (await cardNames(page)).includes("Hasselblad 500C/M"));
    expect(presetFile(home, "camera_Hasselblad_500C_M.txt")).toContain("Format: 35mm");

    // Loaded, changed and saved as new under the stored name: Continue asks first.
    await card(page, "Hasselblad 500C/M").click();
    await page.locator("#camera-serial-input").fill("SN-9");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    expect(await page.getByPlaceholder("Camera name").inputValue()).toBe("Hasselblad 500C/M");
    await cont.click();
    const question = await expectQuestion(
      page,
      "Update Existing Camera?",
      'A camera named "Hasselblad 500C/M" already exists in My Cameras. Update it?',
    );
    await question.getByRole("button", { name: "Cancel" }).click();
    expect(await page.locator("#camera-manual-entry-form").count()).toBe(1);
    await cont.click();
    await page.locator(".modal-confirm").getByRole("button", { name: "Update" }).click();
    await page.locator("#lenses-step-root").waitFor();
    expect(presetFileNames(home)).toEqual(["camera_Hasselblad_500C_M.txt"]);
    expect(presetFile(home, "camera_Hasselblad_500C_M.txt")).toContain("Camera Serial: SN-9");

    // Back: a new name typed after "Save as New" is saved before the lenses step.
    await page
      .locator("#lenses-step-root")
      .getByRole("button", { name: /^← Back/ })
      .click();
    await page.locator("#camera-manual-entry-form").waitFor();
    expect(await page.locator("#camera-serial-input").inputValue()).toBe("SN-9");
    await eventually("the list", async () => (await cardNames(page)).length === 1);
    await card(page, "Hasselblad 500C/M").click();
    await page.locator("#camera-serial-input").fill("SN-10");
    await panel(page).getByRole("button", { name: "Save as New Camera" }).click();
    await page.getByPlaceholder("Camera name").fill("Spare body");
    await cont.click();
    await page.locator("#lenses-step-root").waitFor();
    expect(presetFileNames(home)).toEqual(["camera_Hasselblad_500C_M.txt", "camera_Spare_body.txt"]);
    expect(presetFile(home, "camera_Spare_body.txt")).toContain("Camera Serial: SN-10");

    await context.close();
  });
});
