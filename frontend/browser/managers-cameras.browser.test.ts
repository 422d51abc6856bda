// The camera preset manager in Chromium against the real back end: presets added, edited,
// renamed and deleted as files in the temporary home, and a .glcameras archive exported and
// imported into another home with a conflict decided in the dialog.
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, screenshots, type Server } from "./harness";
import { applyImport, archiveJson, card, managerSteps, pressDelete, renamePreset, takeAlert } from "./managersSupport";

const suite = browserSuite();
const manager = managerSteps("cameras");

async function addCamera(page: Page, make: string, model: string, format: string, sizes: string[] = [], serial = "") {
  await page.getByLabel("Manufacturer").fill(make);
  await page.getByLabel("Model").fill(model);
  await page.getByLabel("Serial").fill(serial);
  await page.locator(".film-format-button", { hasText: format }).click();
  for (const size of sizes) await page.locator(".frame-size-button", { hasText: size }).click();
  await page.getByRole("button", { name: `+ Add ${make} ${model}` }).click();
}

/** A 35mm camera without serial or backs, stored before the server's page opens. */
const storeCamera = (server: Server, camera: Record<string, unknown>) =>
  manager.store(server, { serial: "", film_format: "35mm", interchangeable_backs: false, ...camera });

describe("Camera manager", () => {
  it("adds, refuses a repeat, edits, renames and deletes camera preset files", async () => {
    const { server, page, context } = await suite.open();
    await manager.open(page);
    await page.getByText("No cameras saved yet. Add one above to get started!").waitFor();

    // Missing format: refused before anything is stored.
    await page.getByLabel("Manufacturer").fill("Nikon");
    await page.getByLabel("Model").fill("F3");
    await page.getByRole("button", { name: "+ Add Nikon F3" }).click();
    expect(await takeAlert(page, "Warning")).toBe("Please fill in Make, Model, and Camera Type");

    await addCamera(page, "Nikon", "F3", "35mm", ["Full Frame", "Half Frame"], "2001234");
    await card(page, "Nikon F3").waitFor();
    await addCamera(page, "Mamiya", "RB67", "Medium Format", ["6×7"]);
    await card(page, "Mamiya RB67").waitFor();
    expect(
      manager
        .fields(server)
        .map((f) => [f["Camera Manufacturer"], f["Camera Model"], f["Camera Serial"], f["Supported Frame Sizes"]]),
    ).toEqual([
      ["Mamiya", "RB67", undefined, "6x7"],
      ["Nikon", "F3", "2001234", "24x36, 18x24"],
    ]);
    expect(await card(page, "Nikon F3").locator(".preset-card-subtitle").innerText()).toBe("35mm • S/N: 2001234");
    expect(await card(page, "Nikon F3").locator(".preset-card-frame-sizes").innerText()).toBe(
      "Frame Sizes: Full Frame, Half Frame",
    );
    expect(await page.getByText("Manage Existing Cameras (2)").count()).toBe(1);

    // The same make, model and serial apart from case and spacing is a repeat.
    await addCamera(page, "nikon ", "f3", "35mm", [], "2001234");
    expect(await takeAlert(page, "Warning")).toBe(
      'A preset for this camera already exists ("Nikon F3"). Select it and choose Edit to change it.',
    );
    expect(Object.keys(manager.files(server))).toHaveLength(2);

    // Edit: the form takes the stored camera; a new model renames the file.
    await card(page, "Nikon F3").click();
    await card(page, "Nikon F3").scrollIntoViewIfNeeded();
    await screenshots(page, "managers-cameras-selected");
    await card(page, "Nikon F3").getByRole("button", { name: "Edit" }).click();
    expect(await page.getByLabel("Serial").inputValue()).toBe("2001234");
    expect(await page.locator(".frame-size-button.active").allInnerTexts()).toEqual(["Full Frame", "Half Frame"]);
    await page.getByLabel("Model").fill("F3HP");
    // Renaming: Escape goes back to the composed name; Enter keeps the typed one.
    await renamePreset(page, "Throwaway", "Escape");
    expect(await page.getByTitle("Click to rename preset").innerText()).toBe("Nikon F3HP");
    await renamePreset(page, "Dad's F3", "Enter");
    await screenshots(page, "managers-cameras-editing");
    await page.getByRole("button", { name: "Update Dad's F3" }).click();
    await card(page, "Dad's F3").waitFor();
    const edited = manager.fields(server).find((f) => f["Camera Model"] === "F3HP");
    expect(edited?.["Preset Name"]).toBe("Dad's F3");
    expect(edited?.["Camera Serial"]).toBe("2001234");
    expect(manager.fields(server).some((f) => f["Camera Model"] === "F3")).toBe(false);
    expect(await page.getByText("Add a new camera").count()).toBe(1);

    // A hand-given name survives the next edit.
    await card(page, "Dad's F3").click();
    await card(page, "Dad's F3").getByRole("button", { name: "Edit" }).click();
    await page.getByRole("button", { name: "Update Dad's F3" }).waitFor();
    await page.getByRole("button", { name: "Cancel Edit" }).click();
    await page.getByRole("button", { name: "+ Add Camera" }).waitFor();

    // A delete that fails: the preset file has become a folder.
    const files = manager.files(server);
    const mamiya = Object.keys(files).find((name) => name.toLowerCase().includes("mamiya"))!;
    const mamiyaPath = join(server.home.dataDir, "presets", mamiya);
    rmSync(mamiyaPath);
    mkdirSync(join(mamiyaPath, "inside"), { recursive: true });
    await pressDelete(page, "Mamiya RB67");
    const confirm = page.locator(".manager-confirm-delete");
    expect(await confirm.locator(".modal-message").innerText()).toBe('Delete camera "Mamiya RB67"?');
    await screenshots(page, "managers-cameras-confirm");
    await confirm.getByRole("button", { name: "Delete" }).click();
    expect(await takeAlert(page, "Error")).toMatch(/^Failed to delete camera: ./);
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });

    // A delete that works.
    await pressDelete(page, "Dad's F3");
    await confirm.getByRole("button", { name: "Delete" }).click();
    expect(await takeAlert(page, "Success")).toBe("Camera deleted successfully");
    expect(manager.fields(server).some((f) => f["Camera Model"] === "F3HP")).toBe(false);
    await context.close();
  });

  it("a press outside the cards clears the selection, a press in a dialog does not", async () => {
    const server = await suite.serve();
    await storeCamera(server, { name: "Leica M6", manufacturer: "Leica", model: "M6", supported_frame_sizes: null });
    const { page, context } = await suite.page(server);
    await manager.open(page);
    await card(page, "Leica M6").click();
    await page.locator(".action-buttons-popup").waitFor();
    await card(page, "Leica M6").getByRole("button", { name: "Delete" }).click();
    await page.locator(".manager-confirm-delete .modal-message").click();
    await page.locator(".manager-confirm-delete").getByRole("button", { name: "Cancel" }).click();
    await page.locator(".action-buttons-popup").waitFor();
    await page.getByLabel("Manufacturer").click();
    await page.locator(".action-buttons-popup").waitFor({ state: "detached" });
    await context.close();
  });

  it("exports a .glcameras archive and imports it into another home with one conflict replaced", async () => {
    const source = await suite.serve();
    const { page, context } = await suite.page(source);
    await manager.open(page);
    await addCamera(page, "Nikon", "F3", "35mm", ["Full Frame"]);
    await card(page, "Nikon F3").waitFor();
    await addCamera(page, "Pentax", "67", "Medium Format", ["6×7"]);
    await card(page, "Pentax 67").waitFor();
    await screenshots(page, "managers-cameras-list");

    const archive = join(source.home.root, "out", "My Cameras.glcameras");
    await manager.exportArchive(page, source, archive, "Exported 2 camera presets.");
    const [saveDialog] = await source.record<{ op: string; args: Record<string, unknown> }[]>("dialogs");
    expect(saveDialog.args).toMatchObject({
      title: "Export Camera Presets",
      defaultPath: "GrainLedger-Cameras.glcameras",
      filters: [{ name: "GrainLedger Camera Presets", extensions: ["glcameras"] }],
    });
    expect((archiveJson(archive, "presets/cameras.json") as { model: string }[]).map((c) => c.model).sort()).toEqual([
      "67",
      "F3",
    ]);
    expect(archiveJson(archive, "manifest.json")).toMatchObject({ kind: "cameras", sections: ["cameras"] });
    await context.close();

    // Another home already holds a Nikon F3 with another serial-less setup.
    const target = await suite.serve();
    await storeCamera(target, { name: "Old F3", manufacturer: "Nikon", model: "F3", supported_frame_sizes: ["18x24"] });
    const second = await suite.page(target);
    const dialog = await manager.importOver(second.page, target, archive, 1, "Old F3");
    expect(await dialog.locator(".import-conflict-column__detail").allInnerTexts()).toEqual([
      "Format: 35mm",
      "Frames: 24x36",
      "Format: 35mm",
      "Frames: 18x24",
    ]);
    await screenshots(second.page, "managers-cameras-conflicts");
    await dialog.getByLabel("Replace Existing").check();
    await applyImport(second.page, dialog, "Camera import complete. Added: 1 • Replaced: 1 • Skipped: 0");
    await card(second.page, "Pentax 67").waitFor();
    await card(second.page, "Nikon F3").waitFor();
    expect(await card(second.page, "Old F3").count()).toBe(0);
    const stored = manager
      .fields(target)
      .map((f) => [f["Camera Model"], f["Supported Frame Sizes"]])
      .sort();
    expect(stored).toEqual([
      ["67", "6x7"],
      ["F3", "24x36"],
    ]);

    // Again: now both conflict; with the dialog cancelled nothing is imported.
    await manager.importArchive(second.page, target, archive, 2);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    expect(Object.keys(manager.files(target))).toHaveLength(2);
    await second.context.close();
  });
});
