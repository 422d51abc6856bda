// The film preset manager in Chromium against the real back end: presets added with a
// built-in or a custom format, edited, renamed and deleted as files in the temporary home,
// and a .glfilms archive exported and imported into another home with a conflict decided.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, makeTempHome, screenshots, type Server } from "./harness";
import { applyImport, archiveJson, card, managerSteps, pressDelete, renamePreset, takeAlert } from "./managersSupport";

const suite = browserSuite();
const manager = managerSteps("films");

/** A server whose home holds one custom film format, "Half Roll". */
async function serve(): Promise<Server> {
  const home = makeTempHome();
  mkdirSync(home.dataDir, { recursive: true });
  const now = "2025-01-01T00:00:00.000Z";
  writeFileSync(
    join(home.dataDir, "custom_config.json"),
    JSON.stringify({
      customFilmTypes: [],
      customFilmFormats: [{ value: "half_roll", label: "Half Roll", icon: "films/custom-film.svg" }],
      customFrameSizeConfig: { userCustom: {}, lastModified: now },
      lastModified: now,
    }),
  );
  return suite.serve(home);
}

async function choose(page: Page, field: "format" | "film-type", label: string) {
  await page.locator(`.film-manager__dropdown[data-field="${field}"] .custom-dropdown__button`).click();
  await page.getByRole("option", { name: label, exact: true }).click();
}

async function addFilm(page: Page, make: string, name: string, iso: string, format?: string) {
  await page.getByLabel("Manufacturer").fill(make);
  await page.getByLabel("Film Name").fill(name);
  await page.getByLabel("ISO").fill(iso);
  if (format) await choose(page, "format", format);
}

describe("Film manager", () => {
  it("adds, refuses a repeat, gives a custom format its icon, edits, renames and deletes film files", async () => {
    const server = await serve();
    const { page, context } = await suite.page(server);
    await manager.open(page);
    await page.getByText("No films saved yet. Add one above to get started!").waitFor();

    await page.getByRole("button", { name: "+ Add Film" }).click();
    expect(await takeAlert(page, "Warning")).toBe("Please fill in Make, Type, and ISO");

    // No format chosen: stored as 35mm with the 35mm icon.
    await addFilm(page, "Ilford", "HP5", "400");
    await choose(page, "film-type", "Black & White (Standard)");
    await page.getByRole("button", { name: "+ Add Ilford HP5 400" }).click();
    await card(page, "Ilford HP5 400").waitFor();
    expect(manager.fields(server)).toEqual([
      expect.objectContaining({
        Manufacturer: "Ilford",
        "Film Name": "HP5",
        ISO: "400",
        Format: "35mm",
        Icon: "films/35mm.svg",
        "Film Stock Type": "Black & White (Standard)",
      }),
    ]);

    await addFilm(page, "ilford", "hp5 ", "400", "35mm");
    await page.getByRole("button", { name: "+ Add ilford hp5  400" }).click();
    expect(await takeAlert(page, "Warning")).toBe(
      'A preset for this film already exists ("Ilford HP5 400"). Select it and choose Edit to change it.',
    );

    // A custom format: the preview opens the picker; a built-in one is not clickable.
    await choose(page, "format", "Medium Format");
    expect(await page.locator(".preset-preview-container").getAttribute("title")).toBe(
      "Film format icon (automatically determined)",
    );
    await addFilm(page, "Lomo", "Half", "200", "Half Roll");
    await page.getByTitle("Click to change icon").click();
    await page.getByText("Select Film Icon").waitFor();
    await screenshots(page, "managers-films-icon-picker");
    await page.getByRole("button", { name: "110.png" }).click();
    expect(await page.locator(".preset-preview-container.has-custom-icon").count()).toBe(1);
    await page.getByRole("button", { name: "+ Add Lomo Half 200" }).click();
    await card(page, "Lomo Half 200").waitFor();
    expect(manager.fields(server).find((f) => f.Manufacturer === "Lomo")).toMatchObject({
      Format: "half_roll",
      Icon: "films/110.png",
    });
    // The next new film starts without the chosen icon.
    expect(await page.locator(".preset-preview-container.has-custom-icon").count()).toBe(0);
    expect(await card(page, "Lomo Half 200").locator(".preset-card-subtitle").innerText()).toBe("Half Roll");

    // Edit and rename: Escape goes back to the composed name, Enter keeps the typed one.
    await card(page, "Lomo Half 200").click();
    await card(page, "Lomo Half 200").getByRole("button", { name: "Edit" }).click();
    expect(await page.locator(".preset-preview-container.has-custom-icon").count()).toBe(1);
    await page.getByLabel("ISO").fill("400");
    await renamePreset(page, "Nope", "Escape");
    expect(await page.getByTitle("Click to rename preset").innerText()).toBe("Lomo Half 400");
    await renamePreset(page, "Pushed half roll", "Enter");
    // Switching to a built-in format drops the custom icon on save.
    await choose(page, "format", "Medium Format");
    await screenshots(page, "managers-films-editing");
    await page.getByRole("button", { name: "Update Pushed half roll" }).click();
    await card(page, "Pushed half roll").waitFor();
    expect(manager.fields(server).find((f) => f.Manufacturer === "Lomo")).toMatchObject({
      "Preset Name": "Pushed half roll",
      ISO: "400",
      Format: "medium_format",
      Icon: "films/medium-format.svg",
    });
    expect(manager.fields(server)).toHaveLength(2);

    // A delete that fails (the file has become a folder), then one that works.
    const lomo = Object.keys(manager.files(server)).find((n) => n.toLowerCase().includes("pushed"))!;
    const lomoPath = join(server.home.dataDir, "presets", lomo);
    rmSync(lomoPath);
    mkdirSync(join(lomoPath, "inside"), { recursive: true });
    await pressDelete(page, "Pushed half roll");
    expect(await page.locator(".modal-confirm .modal-message").innerText()).toBe('Delete film "Pushed half roll"?');
    await page.locator(".modal-confirm").getByRole("button", { name: "Confirm" }).click();
    expect(await takeAlert(page, "Error")).toMatch(/^Failed to delete film: ./);

    await pressDelete(page, "Ilford HP5 400");
    await page.locator(".modal-confirm").getByRole("button", { name: "Confirm" }).click();
    expect(await takeAlert(page, "Success")).toBe("Film deleted successfully");
    expect(manager.fields(server)).toEqual([]);
    await context.close();
  });

  it("exports a .glfilms archive and imports it into another home, adding a conflicting film anyway", async () => {
    const source = await serve();
    const { page, context } = await suite.page(source);
    await manager.open(page);
    await addFilm(page, "Kodak", "Portra", "400", "Medium Format");
    await page.getByRole("button", { name: "+ Add Kodak Portra 400" }).click();
    await card(page, "Kodak Portra 400").waitFor();
    await screenshots(page, "managers-films-list");

    const archive = join(source.home.root, "films.glfilms");
    await manager.exportArchive(page, source, archive, "Exported 1 film preset.");
    expect(archiveJson(archive, "presets/films.json")).toEqual([
      expect.objectContaining({ film_name: "Portra", format: "medium_format" }),
    ]);
    await context.close();

    const target = await serve();
    await manager.store(target, {
      name: "My Portra",
      manufacturer: "Kodak",
      film_name: "Portra",
      film_stock_type: null,
      iso: "400",
      format: "medium_format",
      icon: null,
    });
    const second = await suite.page(target);
    const dialog = await manager.importOver(second.page, target, archive, 1, "My Portra");
    await dialog.getByLabel("Add Anyway").check();
    await applyImport(second.page, dialog, "Film import complete. Added: 1 • Replaced: 0 • Skipped: 0");
    await card(second.page, "Kodak Portra 400").waitFor();
    expect(
      manager
        .fields(target)
        .map((f) => f["Preset Name"])
        .sort(),
    ).toEqual(["Kodak Portra 400", "My Portra"]);
    await second.context.close();
  });
});
