// The lens preset manager in Chromium against the real back end: primes and zooms added,
// re-iconed, edited, renamed and deleted as files in the temporary home, and a .gllenses
// archive exported and imported into another home with a conflict decided in the dialog.
import { mkdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, screenshots, type Server } from "./harness";
import { applyImport, archiveJson, card, managerSteps, pressDelete, renamePreset, takeAlert } from "./managersSupport";

const suite = browserSuite();
const manager = managerSteps("lenses");

interface Typed {
  make: string;
  model?: string;
  min: string;
  max?: string;
  widest: string;
  atLong?: string;
}

async function fill(page: Page, lens: Typed) {
  await page.getByLabel("Manufacturer *").fill(lens.make);
  await page.getByLabel("Model").fill(lens.model ?? "");
  await page.getByLabel("Min Focal Length (mm) *").fill(lens.min);
  if (lens.max) await page.getByLabel("Max Focal Length (mm)").fill(lens.max);
  await page.getByLabel("Max Aperture (f/) *").fill(lens.widest);
  if (lens.atLong) await page.getByLabel("Min Aperture (f/)").fill(lens.atLong);
}

/** A lens of no optional fields but those in `lens`, aperture ƒ/2 unless it says, stored before the
 * server's page opens. */
const storeLens = (server: Server, lens: Record<string, unknown>) =>
  manager.store(server, {
    model: null,
    focal_length_35mm: null,
    aperture_max: "2",
    aperture_min: null,
    lens_serial: null,
    icon: null,
    ...lens,
  });

const iconOf = (page: Page, name: string) => card(page, name).locator(".preset-card-icon-image").getAttribute("src");

describe("Lens manager", () => {
  it("adds primes and zooms, refuses a repeat, re-icons, edits, renames and deletes lens files", async () => {
    const { server, page, context } = await suite.open();
    await manager.open(page);
    await page.getByText("No lenses saved yet. Add one above to get started!").waitFor();
    await page.getByText("Enter lens details...").waitFor();

    await page.getByRole("button", { name: "+ Add Lens" }).click();
    expect(await takeAlert(page, "Warning")).toBe("Please fill in Manufacturer, Min Focal Length, and Max Aperture");

    // A prime: the disabled maximum follows the minimum; the model loses the maker's name.
    await fill(page, { make: "Sigma", model: "Sigma 85mm Art", min: "85", widest: "1.4" });
    expect(await page.getByLabel("Max Focal Length (mm)").inputValue()).toBe("85");
    // A keystroke that makes no number stays, and the field says why it cannot be saved.
    await page.getByLabel("Max Aperture (f/) *").pressSequentially("x");
    expect(await page.getByLabel("Max Aperture (f/) *").inputValue()).toBe("1.4x");
    expect(await page.locator("#lens-manager-aperture_max-error").innerText()).toBe(
      "Expected a decimal number from 1/4294967295 to 4294967295",
    );
    await page.getByLabel("Max Aperture (f/) *").fill("1.4");
    expect(await page.locator("#lens-manager-aperture_max-error").count()).toBe(0);
    expect(await page.locator(".lens-manager__summary").innerText()).toBe("85mm · ƒ/1.4");
    await page.getByRole("button", { name: "+ Add Sigma 85mm Art ƒ/1.4" }).click();
    await card(page, "Sigma 85mm Art ƒ/1.4").waitFor();
    expect(manager.fields(server)).toEqual([
      expect.objectContaining({
        "Lens Name": "Sigma 85mm Art ƒ/1.4",
        Manufacturer: "Sigma",
        Model: "85mm Art",
        "Focal Length Max": "85",
        Icon: "lenses/lens-small.svg",
      }),
    ]);

    // A zoom.
    await page.getByLabel("Zoom lens").check();
    await fill(page, { make: "Tamron", min: "28", max: "75", widest: "3.5", atLong: "5.6" });
    expect(await page.locator(".lens-manager__summary").innerText()).toBe("28–75mm · ƒ/3.5–ƒ/5.6");
    await page.getByRole("button", { name: "+ Add Tamron 28-75mm ƒ/3.5-5.6" }).click();
    await card(page, "Tamron 28-75mm ƒ/3.5-5.6").waitFor();
    expect(await card(page, "Tamron 28-75mm ƒ/3.5-5.6").locator(".preset-card-subtitle").innerText()).toBe(
      "28mm • ƒ/3.5",
    );

    // The same name, focal lengths and aperture is a repeat.
    await page.getByLabel("Zoom lens").uncheck();
    await fill(page, { make: "Sigma", model: "85mm Art", min: "85", widest: "1.4" });
    await page.getByRole("button", { name: "+ Add Sigma 85mm Art ƒ/1.4" }).click();
    expect(await takeAlert(page, "Warning")).toBe(
      'A preset for this lens already exists ("Sigma 85mm Art ƒ/1.4"). Select it and choose Edit to change it.',
    );
    await screenshots(page, "managers-lenses-form");

    // A card's icon is stored at once.
    const sigma = "Sigma 85mm Art ƒ/1.4";
    await card(page, sigma).locator(".preset-card-icon").click();
    await page.getByText("Select Lens Icon").waitFor();
    await screenshots(page, "managers-lenses-icon-picker");
    await page.getByRole("button", { name: "tlr.svg" }).click();
    await expect
      .poll(() => manager.fields(server).find((f) => f.Manufacturer === "Sigma")?.Icon)
      .toBe("lenses/tlr.svg");
    // The file is written before the answer reaches the page: the card follows a moment later.
    await expect.poll(() => iconOf(page, sigma)).toContain("tlr");
    expect(await card(page, sigma).getAttribute("aria-pressed")).toBe("false");

    // An icon change that cannot be stored is shown, and the card keeps the stored icon.
    const sigmaFile = Object.keys(manager.files(server)).find((n) => n.toLowerCase().includes("sigma"))!;
    const sigmaPath = join(server.home.dataDir, "presets", sigmaFile);
    rmSync(sigmaPath);
    mkdirSync(join(sigmaPath, "inside"), { recursive: true });
    await card(page, sigma).locator(".preset-card-icon").click();
    await page.getByRole("button", { name: "lens-wide.svg" }).click();
    expect(await takeAlert(page, "Error")).toMatch(/^Failed to update lens icon: ./);
    expect(await iconOf(page, sigma)).toContain("tlr");

    // A delete that fails, shown after the question closed.
    await pressDelete(page, sigma);
    expect(await page.locator(".modal-confirm .modal-message").innerText()).toBe(`Delete lens "${sigma}"?`);
    await page.locator(".modal-confirm").getByRole("button", { name: "Confirm" }).click();
    expect(await takeAlert(page, "Error")).toMatch(/^Failed to delete lens: ./);
    rmSync(sigmaPath, { recursive: true });

    // Edit and rename: Escape goes back to the composed name, Enter keeps the typed one.
    const tamron = "Tamron 28-75mm ƒ/3.5-5.6";
    await card(page, tamron).click();
    await card(page, tamron).getByRole("button", { name: "Edit" }).click();
    await page.getByText("Edit lens preset").waitFor();
    expect(await page.getByLabel("Zoom lens").isChecked()).toBe(true);
    await page.getByLabel("Serial").fill("A036");
    await renamePreset(page, "Nope", "Escape");
    expect(await page.getByTitle("Click to rename preset").innerText()).toBe(tamron);
    await renamePreset(page, "Travel zoom", "Enter");
    await screenshots(page, "managers-lenses-editing");
    await page.getByRole("button", { name: "Update Travel zoom" }).click();
    await card(page, "Travel zoom").waitFor();
    expect(manager.fields(server)).toEqual([
      expect.objectContaining({
        "Lens Name": "Travel zoom",
        "Lens Serial": "A036",
        "Focal Length Max": "75",
        "Aperture Min": "5.6",
      }),
    ]);

    await pressDelete(page, "Travel zoom");
    await page.locator(".modal-confirm").getByRole("button", { name: "Confirm" }).click();
    expect(await takeAlert(page, "Success")).toBe("Lens deleted successfully");
    expect(manager.fields(server)).toEqual([]);
    await context.close();
  });

  it("says at the field why a number cannot be saved, and saves 50. and .95 as typed", async () => {
    const { server, page, context } = await suite.open();
    await manager.open(page);
    await fill(page, { make: "Nikon", model: "Noct", min: "1e3", widest: "abc" });
    // What was typed stays in the field, with the reason beside it.
    expect(await page.getByLabel("Min Focal Length (mm) *").inputValue()).toBe("1e3");
    expect(await page.getByLabel("Max Aperture (f/) *").inputValue()).toBe("abc");
    const alerts = page.locator(".lens-manager__grid [role=alert]");
    expect(await alerts.allInnerTexts()).toEqual([
      "Expected a decimal number of millimetres from 1/4294967295 to 4294967295",
      "Expected a decimal number of millimetres from 1/4294967295 to 4294967295",
      "Expected a decimal number from 1/4294967295 to 4294967295",
    ]);
    expect(await page.getByLabel("Min Focal Length (mm) *").getAttribute("aria-invalid")).toBe("true");
    await screenshots(page, "managers-lenses-number-refused");
    await page.getByRole("button", { name: /^\+ Add / }).click();
    expect(manager.fields(server)).toEqual([]);

    await page.getByLabel("Min Focal Length (mm) *").fill("50.");
    await page.getByLabel("Max Aperture (f/) *").fill(".95");
    expect(await alerts.count()).toBe(0);
    await page.getByRole("button", { name: /^\+ Add / }).click();
    await card(page, "Nikon Noct 50.mm ƒ/.95").waitFor();
    expect(manager.fields(server)).toEqual([
      expect.objectContaining({ "Focal Length Min": "50.", "Aperture Max": ".95" }),
    ]);
    await context.close();
  });

  it("lists 85.5mm under Standard and filters by type and class", async () => {
    const server = await suite.serve();
    const store = (name: string, min: string, max: string | null) =>
      storeLens(server, { id: name, name, lens_name: name, manufacturer: "X", focal_min: min, focal_max: max });
    await store("Odd 85.5", "85.5", null);
    await store("Tele 135", "135", null);
    await store("Zoom 24-70", "24", "70");
    const { page, context } = await suite.page(server);
    await manager.open(page);
    await page.getByRole("button", { name: "Standard (35-85mm)" }).click();
    expect(await page.locator(".preset-card-title").allInnerTexts()).toEqual(["Odd 85.5"]);
    await page.getByRole("button", { name: "Telephoto (> 85mm)" }).click();
    expect(await page.locator(".preset-card-title").allInnerTexts()).toEqual(["Odd 85.5", "Tele 135"]);
    await page.getByRole("button", { name: "Zoom", exact: true }).click();
    await page.getByText("No lenses match your search.").waitFor();
    await page.getByRole("button", { name: "Clear Filters" }).click();
    expect(await page.locator(".preset-card-title").allInnerTexts()).toHaveLength(3);
    await screenshots(page, "managers-lenses-list");

    // The pin shows only on a hovered or focused card, yet takes a click at once.
    const pin = card(page, "Tele 135").getByRole("button", { name: "Pin to top" });
    expect(await pin.evaluate((el) => getComputedStyle(el).opacity)).toBe("0");
    await pin.click({ force: true });
    await page.getByRole("separator", { name: "Pinned" }).waitFor();
    expect(await page.locator(".preset-card-title").first().innerText()).toBe("Tele 135");
    expect(await card(page, "Tele 135").getAttribute("aria-pressed")).toBe("false");
    const usage = JSON.parse(readFileSync(join(server.home.dataDir, "usage.json"), "utf8"));
    expect(usage.pinned.lens).toEqual(["tele 135|135||2"]);
    await context.close();
  });

  it("exports a .gllenses archive and imports it into another home with one conflict skipped", async () => {
    const source = await suite.serve();
    const { page, context } = await suite.page(source);
    await manager.open(page);
    await fill(page, { make: "Nikon", min: "50", widest: "1.4" });
    await page.getByRole("button", { name: "+ Add Nikon 50mm ƒ/1.4" }).click();
    await card(page, "Nikon 50mm ƒ/1.4").waitFor();
    await fill(page, { make: "Leica", model: "Summicron", min: "35", widest: "2" });
    await page.getByRole("button", { name: "+ Add Leica Summicron 35mm ƒ/2" }).click();
    await card(page, "Leica Summicron 35mm ƒ/2").waitFor();

    const archive = join(source.home.root, "lenses.gllenses");
    await manager.exportArchive(page, source, archive, "Exported 2 lens presets.");
    expect(
      (archiveJson(archive, "presets/lenses.json") as { lens_name: string }[]).map((l) => l.lens_name).sort(),
    ).toEqual(["Leica Summicron 35mm ƒ/2", "Nikon 50mm ƒ/1.4"]);
    await context.close();

    const target = await suite.serve();
    await storeLens(target, {
      name: "Nikon 50mm ƒ/1.4",
      lens_name: "Nikon 50mm ƒ/1.4",
      manufacturer: "Nikon",
      focal_min: "50",
      focal_max: "50",
      aperture_max: "1.4",
      lens_serial: "777",
    });
    const second = await suite.page(target);
    const dialog = await manager.importOver(second.page, target, archive, 1, "Nikon 50mm ƒ/1.4");
    expect(await dialog.locator(".import-conflict-column__detail").allInnerTexts()).toEqual([
      "Maker: Nikon",
      "Focal: 50mm",
      "Aperture: ƒ/1.4",
      "Maker: Nikon",
      "Focal: 50mm",
      "Aperture: ƒ/1.4",
      "Serial: 777",
    ]);
    await screenshots(second.page, "managers-lenses-conflicts");
    await applyImport(second.page, dialog, "Lens import complete. Added: 1 • Replaced: 0 • Skipped: 1");
    await card(second.page, "Leica Summicron 35mm ƒ/2").waitFor();
    const nikon = manager.fields(target).filter((f) => f.Manufacturer === "Nikon");
    expect(nikon.map((f) => f["Lens Serial"])).toEqual(["777"]);
    await second.context.close();
  });
});
