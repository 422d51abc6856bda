// The Camera Settings tab in Chromium against the real back end: the user's frame sizes per
// film format added, refused, edited and removed, each change checked in custom_config.json.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, makeTempHome, screenshots, type TempHome } from "./harness";
import { expectAlert, openSettings, openTools } from "./roads";
import { blockCustomConfig, customConfig, customConfigText, saveCustomConfig } from "./homeFiles";
import { expectFailedRemove, row } from "./settingsRows";

const suite = browserSuite();

const STAMP = "2026-01-01T00:00:00.000Z";

async function openCameraSettings(page: Page) {
  await page.getByRole("tab", { name: "Camera Settings" }).click();
  await page.locator("#settings-camera").waitFor();
}

/** Stores the user's own frame sizes, by film format, as the only custom settings of `home`. */
function saveFrameSizes(home: TempHome, userCustom: Record<string, { value: string; label: string }[]>) {
  return saveCustomConfig(home, {
    customFilmTypes: [],
    customFilmFormats: [],
    customFrameSizeConfig: { userCustom, lastModified: STAMP },
    lastModified: STAMP,
  });
}

const block = (page: Page, formatLabel: string) => page.getByRole("region", { name: formatLabel, exact: true });

async function addIn(page: Page, formatLabel: string, text: string) {
  await block(page, formatLabel).getByPlaceholder("Label (e.g., XPAN)").fill(text);
  await block(page, formatLabel).getByRole("button", { name: "Add Custom" }).click();
}

describe("the camera settings tab", () => {
  it("adds, refuses, edits and removes frame sizes per film format", async () => {
    const home = makeTempHome();
    // Sizes stored for a format that is gone are shown nowhere.
    await saveFrameSizes(home, { gone: [{ value: "ghost", label: "Ghost Size" }] });
    const { page, context } = await suite.open(home);
    await openSettings(page);

    // A format the user adds gets a block of its own, with no built-in sizes.
    await page.getByRole("tab", { name: "Film Settings" }).click();
    await page.getByRole("tab", { name: "Film Formats" }).click();
    await page.getByPlaceholder("Label (e.g., Custom Format)").fill("Pinhole");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByRole("region", { name: "User Custom Film Formats" }).getByText("Pinhole").waitFor();
    await openCameraSettings(page);
    await page.getByText("Camera Frame Sizes", { exact: true }).waitFor();
    await row(block(page, "35mm"), "Full Frame").getByText("Default").waitFor();
    expect(await block(page, "Medium Format").getByText("Default").count()).toBe(7);
    expect(await block(page, "Pinhole").getByRole("listitem").count()).toBe(0);
    expect(await page.getByText("Ghost Size").count()).toBe(0);

    // Each format keeps its own add field.
    await block(page, "Medium Format").getByPlaceholder("Label (e.g., XPAN)").fill("Wide");
    await addIn(page, "35mm", "XPAN");
    await row(block(page, "35mm"), "XPAN").getByRole("button", { name: "Edit" }).waitFor();
    expect(customConfig(home).customFrameSizeConfig.userCustom).toEqual({
      gone: [{ value: "ghost", label: "Ghost Size" }],
      "35mm": [{ value: "xpan", label: "XPAN" }],
    });
    expect(await block(page, "35mm").getByPlaceholder("Label (e.g., XPAN)").inputValue()).toBe("");
    expect(await block(page, "Medium Format").getByPlaceholder("Label (e.g., XPAN)").inputValue()).toBe("Wide");

    // A built-in size of the same format is refused and the text stays; under another format
    // the same label is new.
    const before = customConfigText(home);
    await addIn(page, "Medium Format", "6x6");
    await expectAlert(page, "Error", "Failed to add camera frame size. It may already exist.");
    expect(await block(page, "Medium Format").getByPlaceholder("Label (e.g., XPAN)").inputValue()).toBe("6x6");
    for (const text of ["", "  ", "×", "!!!"]) {
      await addIn(page, "110 Film", text);
      await expectAlert(page, "Warning", "Please enter a label");
    }
    expect(customConfigText(home)).toBe(before);
    await addIn(page, "Pinhole", "6x6");
    await row(block(page, "Pinhole"), "6x6").waitFor();
    expect(customConfig(home).customFrameSizeConfig.userCustom.pinhole).toEqual([{ value: "6x6", label: "6x6" }]);

    await row(block(page, "35mm"), "XPAN").getByRole("button", { name: "Edit" }).click();
    const thirtyFive = block(page, "35mm");
    expect(await thirtyFive.getByPlaceholder("Value").inputValue()).toBe("xpan");
    expect(await thirtyFive.getByPlaceholder("Label", { exact: true }).inputValue()).toBe("XPAN");
    await page.locator("#settings-camera").getByText("Frame Sizes", { exact: true }).scrollIntoViewIfNeeded();
    await screenshots(page, "settings-camera");
    await thirtyFive.getByPlaceholder("Value").fill("24x65");
    await thirtyFive.getByPlaceholder("Label", { exact: true }).fill("XPAN Panorama");
    await thirtyFive.getByRole("button", { name: "Save" }).click();
    await row(block(page, "35mm"), "XPAN Panorama").getByRole("button", { name: "Edit" }).waitFor();
    expect(customConfig(home).customFrameSizeConfig.userCustom["35mm"]).toEqual([
      { value: "24x65", label: "XPAN Panorama" },
    ]);

    // Removing the last size of a format drops the format from the file, not its block.
    await row(block(page, "35mm"), "XPAN Panorama").getByRole("button", { name: "Remove" }).click();
    const question = page.getByRole("dialog", { name: "Remove Frame Size" });
    await question.getByText("Are you sure you want to remove this frame size?").waitFor();
    await question.getByRole("button", { name: "Cancel" }).click();
    expect(customConfig(home).customFrameSizeConfig.userCustom["35mm"]).toHaveLength(1);
    await row(block(page, "35mm"), "XPAN Panorama").getByRole("button", { name: "Remove" }).click();
    await question.getByRole("button", { name: "Remove" }).click();
    await expectAlert(page, "Success", "Camera frame size removed successfully!");
    expect(Object.keys(customConfig(home).customFrameSizeConfig.userCustom)).toEqual(["gone", "pinhole"]);
    expect(await block(page, "35mm").getByRole("listitem").count()).toBe(2);
    await block(page, "35mm").getByRole("button", { name: "Add Custom" }).waitFor();
    await context.close();
  });

  it("keeps a failed save in edit mode and reports a failed remove", async () => {
    const home = makeTempHome();
    await saveFrameSizes(home, { aps: [{ value: "pano", label: "Pano" }] });
    const { server, page, context, consoleLines } = await suite.open(home);
    await page.locator("#photo-selection-step").waitFor();
    await server.hook("menu-action", "camera_sizes");
    await page.locator("#settings-camera").waitFor();
    const aps = block(page, "APS");
    await row(aps, "Pano").getByRole("button", { name: "Edit" }).click();
    await aps.getByPlaceholder("Label", { exact: true }).fill("Panorama");
    blockCustomConfig(home);
    await aps.getByRole("button", { name: "Save" }).click();
    await expectAlert(page, "Error", "Failed to update camera frame size. It may already exist.");
    expect(await aps.getByPlaceholder("Label", { exact: true }).inputValue()).toBe("Panorama");
    expect(consoleLines.some((line) => line.startsWith("Failed to update camera frame size:"))).toBe(true);
    await aps.getByRole("button", { name: "Cancel" }).click();

    await expectFailedRemove(page, aps, "Pano", "Remove Frame Size", "camera frame size", consoleLines);
    await context.close();
  });
});

describe("the user's frame sizes elsewhere", () => {
  it("are offered by the camera manager once added here", async () => {
    const { page, context } = await suite.open();
    await openTools(page, "Cameras");
    await openSettings(page);
    await openCameraSettings(page);
    await addIn(page, "35mm", "XPAN");
    await row(block(page, "35mm"), "XPAN").waitFor();
    // Closing the settings tells the managers to read the configuration again.
    await page.click("#settings-modal-close-button");
    await page.locator(".film-format-button", { hasText: "35mm" }).click();
    await page.locator(".frame-size-button", { hasText: "Full Frame" }).waitFor();
    await page.locator(".frame-size-button", { hasText: "XPAN" }).waitFor();
    await context.close();
  });
});
