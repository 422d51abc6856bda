// The camera preset manager in Chromium against the real back end: presets added, edited,
// renamed and deleted as files in the temporary home, and a .glcameras archive exported and
// imported into another home with a conflict decided in the dialog.
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { browserForFile, invokeCli, openPage, screenshots, startServer, type Server } from "./harness";
import {
  archiveEntries,
  archiveJson,
  card,
  openManager,
  presetFields,
  presetFiles,
  takeAlert,
} from "./managersSupport";

let browser: Browser;
browserForFile((b) => (browser = b));
const servers: Server[] = [];

afterEach(async () => {
  await Promise.all(servers.splice(0).map((s) => s.stop()));
});

async function serve(): Promise<Server> {
  const server = await startServer();
  servers.push(server);
  return server;
}

async function addCamera(page: Page, make: string, model: string, format: string, sizes: string[] = [], serial = "") {
  await page.getByLabel("Manufacturer").fill(make);
  await page.getByLabel("Model").fill(model);
  await page.getByLabel("Serial").fill(serial);
  await page.locator(".film-format-button", { hasText: format }).click();
  for (const size of sizes) await page.locator(".frame-size-button", { hasText: size }).click();
  await page.getByRole("button", { name: `+ Add ${make} ${model}` }).click();
}

const fieldsOf = (server: Server) => Object.values(presetFiles(server, "camera")).map(presetFields);

describe("Camera manager", () => {
  it("adds, refuses a repeat, edits, renames and deletes camera preset files", async () => {
    const server = await serve();
    const { page, context } = await openPage(browser, server);
    await openManager(page, "Cameras");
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
    expect(fieldsOf(server).map((f) => [f["Camera Manufacturer"], f["Camera Model"], f["Camera Serial"], f["Supported Frame Sizes"]])).toEqual([
      ["Mamiya", "RB67", undefined, "6x7"],
      ["Nikon", "F3", "2001234", "24x36, 18x24"],
    ]);
    expect(await card(page, "Nikon F3").locator(".preset-card-subtitle").innerText()).toBe("35mm • S/N: 2001234");
    expect(await card(page, "Nikon F3").locator(".preset-card-frame-sizes").innerText()).toBe("Frame Sizes: Full Frame, Half Frame");
    expect(await page.getByText("Manage Existing Cameras (2)").count()).toBe(1);

    // The same make, model and serial apart from case and spacing is a repeat.
    await addCamera(page, "nikon ", "f3", "35mm", [], "2001234");
    expect(await takeAlert(page, "Warning")).toBe(
      'A preset for this camera already exists ("Nikon F3"). Select it and choose Edit to change it.',
    );
    expect(Object.keys(presetFiles(server, "camera"))).toHaveLength(2);

    // Edit: the form takes the stored camera; a new model renames the file.
    await card(page, "Nikon F3").click();
    await card(page, "Nikon F3").scrollIntoViewIfNeeded();
    await screenshots(page, "managers-cameras-selected");
    await card(page, "Nikon F3").getByRole("button", { name: "Edit" }).click();
    expect(await page.getByLabel("Serial").inputValue()).toBe("2001234");
    expect(await page.locator(".frame-size-button.active").allInnerTexts()).toEqual(["Full Frame", "Half Frame"]);
    await page.getByLabel("Model").fill("F3HP");
    // Renaming: Escape goes back to the composed name; Enter keeps the typed one.
    await page.getByTitle("Click to rename preset").click();
    await page.getByLabel("Preset name").fill("Throwaway");
    await page.getByLabel("Preset name").press("Escape");
    expect(await page.getByTitle("Click to rename preset").innerText()).toBe("Nikon F3HP");
    await page.getByTitle("Click to rename preset").click();
    await page.getByLabel("Preset name").fill("Dad's F3");
    await page.getByLabel("Preset name").press("Enter");
    await screenshots(page, "managers-cameras-editing");
    await page.getByRole("button", { name: "Update Dad's F3" }).click();
    await card(page, "Dad's F3").waitFor();
    const edited = fieldsOf(server).find((f) => f["Camera Model"] === "F3HP");
    expect(edited?.["Preset Name"]).toBe("Dad's F3");
    expect(edited?.["Camera Serial"]).toBe("2001234");
    expect(fieldsOf(server).some((f) => f["Camera Model"] === "F3")).toBe(false);
    expect(await page.getByText("Add a new camera").count()).toBe(1);

    // A hand-given name survives the next edit.
    await card(page, "Dad's F3").click();
    await card(page, "Dad's F3").getByRole("button", { name: "Edit" }).click();
    await page.getByRole("button", { name: "Update Dad's F3" }).waitFor();
    await page.getByRole("button", { name: "Cancel Edit" }).click();
    await page.getByRole("button", { name: "+ Add Camera" }).waitFor();

    // A delete that fails: the preset file has become a folder.
    const files = presetFiles(server, "camera");
    const mamiya = Object.keys(files).find((name) => name.toLowerCase().includes("mamiya"))!;
    const mamiyaPath = join(server.home.dataDir, "presets", mamiya);
    rmSync(mamiyaPath);
    mkdirSync(join(mamiyaPath, "inside"), { recursive: true });
    await card(page, "Mamiya RB67").click();
    await card(page, "Mamiya RB67").getByRole("button", { name: "Delete" }).click();
    const confirm = page.locator(".manager-confirm-delete");
    expect(await confirm.locator(".modal-message").innerText()).toBe('Delete camera "Mamiya RB67"?');
    await screenshots(page, "managers-cameras-confirm");
    await confirm.getByRole("button", { name: "Delete" }).click();
    expect(await takeAlert(page, "Error")).toMatch(/^Failed to delete camera: ./);
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });

    // A delete that works.
    await card(page, "Dad's F3").click();
    await card(page, "Dad's F3").getByRole("button", { name: "Delete" }).click();
    await confirm.getByRole("button", { name: "Delete" }).click();
    expect(await takeAlert(page, "Success")).toBe("Camera deleted successfully");
    expect(fieldsOf(server).some((f) => f["Camera Model"] === "F3HP")).toBe(false);
    await context.close();
  });

  it("a press outside the cards clears the selection, a press in a dialog does not", async () => {
    const server = await serve();
    await invokeCli(server.home, "save_camera_preset", {
      preset: {
        id: "1", name: "Leica M6", manufacturer: "Leica", model: "M6", serial: "", film_format: "35mm",
        supported_frame_sizes: null, interchangeable_backs: false, created: "2024-01-01T00:00:00Z", modified: "2024-01-01T00:00:00Z",
      },
    });
    const { page, context } = await openPage(browser, server);
    await openManager(page, "Cameras");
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
    const source = await serve();
    const { page, context } = await openPage(browser, source);
    await openManager(page, "Cameras");
    await addCamera(page, "Nikon", "F3", "35mm", ["Full Frame"]);
    await card(page, "Nikon F3").waitFor();
    await addCamera(page, "Pentax", "67", "Medium Format", ["6×7"]);
    await card(page, "Pentax 67").waitFor();
    await screenshots(page, "managers-cameras-list");

    const archive = join(source.home.root, "out", "My Cameras.glcameras");
    await source.hook("dialog-answers", [archive]);
    await page.getByRole("button", { name: "Export cameras" }).click();
    expect(await takeAlert(page, "Success")).toBe("Exported 2 camera presets.");
    const [saveDialog] = await source.record<{ op: string; args: Record<string, unknown> }[]>("dialogs");
    expect(saveDialog.args).toMatchObject({
      title: "Export Camera Presets",
      defaultPath: "GrainLedger-Cameras.glcameras",
      filters: [{ name: "GrainLedger Camera Presets", extensions: ["glcameras"] }],
    });
    expect(archiveEntries(archive)).toEqual(["manifest.json", "presets/cameras.json"]);
    expect((archiveJson(archive, "presets/cameras.json") as { model: string }[]).map((c) => c.model).sort()).toEqual(["67", "F3"]);
    expect(archiveJson(archive, "manifest.json")).toMatchObject({ kind: "cameras", sections: ["cameras"] });
    await context.close();

    // Another home already holds a Nikon F3 with another serial-less setup.
    const target = await serve();
    await invokeCli(target.home, "save_camera_preset", {
      preset: {
        id: "1", name: "Old F3", manufacturer: "Nikon", model: "F3", serial: "", film_format: "35mm",
        supported_frame_sizes: ["18x24"], interchangeable_backs: false, created: "2024-01-01T00:00:00Z", modified: "2024-01-01T00:00:00Z",
      },
    });
    const second = await openPage(browser, target);
    await openManager(second.page, "Cameras");
    await card(second.page, "Old F3").waitFor();
    await target.hook("dialog-answers", [archive]);
    await second.page.getByRole("button", { name: "Import cameras" }).click();
    const dialog = second.page.locator(".modal-import-conflicts");
    await dialog.getByText("1 conflict(s) need a decision.").waitFor();
    expect(await dialog.locator(".import-conflict-column__detail").allInnerTexts()).toEqual([
      "Format: 35mm",
      "Frames: 24x36",
      "Format: 35mm",
      "Frames: 18x24",
    ]);
    await screenshots(second.page, "managers-cameras-conflicts");
    await dialog.getByLabel("Replace Existing").check();
    await dialog.getByRole("button", { name: "Apply Import" }).click();
    expect(await takeAlert(second.page, "Success")).toBe("Camera import complete. Added: 1 • Replaced: 1 • Skipped: 0");
    await card(second.page, "Pentax 67").waitFor();
    await card(second.page, "Nikon F3").waitFor();
    expect(await card(second.page, "Old F3").count()).toBe(0);
    const stored = fieldsOf(target).map((f) => [f["Camera Model"], f["Supported Frame Sizes"]]).sort();
    expect(stored).toEqual([
      ["67", "6x7"],
      ["F3", "24x36"],
    ]);

    // Again: now both conflict; with the dialog cancelled nothing is imported.
    await target.hook("dialog-answers", [archive]);
    await second.page.getByRole("button", { name: "Import cameras" }).click();
    await dialog.getByText("2 conflict(s) need a decision.").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    expect(Object.keys(presetFiles(target, "camera"))).toHaveLength(2);
    await second.context.close();
  });
});
