// The Film Settings tab in Chromium against the real back end: the user's film types and
// film formats added, refused, edited and removed, each change checked in custom_config.json.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, eventually, makeTempHome, screenshots } from "./harness";
import { expectAlert, openSettings, openTools } from "./roads";
import { blockCustomConfig, customConfig, customConfigText, saveCustomConfig } from "./homeFiles";
import { expectFailedRemove, row } from "./settingsRows";

const suite = browserSuite();

async function openFilmSettings(page: Page, subTab: "Film Types" | "Film Formats") {
  await openSettings(page);
  await page.getByRole("tab", { name: "Film Settings" }).click();
  await page.getByRole("tab", { name: subTab }).click();
  await page.getByRole("tab", { name: subTab, selected: true }).waitFor();
}

const customSection = (page: Page, heading: string) => page.getByRole("region", { name: heading });

describe("the film types sub-tab", () => {
  it("adds, refuses, edits and removes the user's film types", async () => {
    const server = await suite.serve();
    const { home } = server;
    const { page, context } = await suite.page(server);
    await openFilmSettings(page, "Film Types");
    const builtIn = page.getByRole("region", { name: "Default Film Types" });
    await row(builtIn, "Infrared B&W").getByText("Default").waitFor();
    expect(await builtIn.getByRole("listitem").count()).toBe(8);
    const custom = customSection(page, "User Custom Film Types");
    await custom
      .getByText('No custom film types added yet. Use the "Add" button above to create custom film types.')
      .waitFor();
    const field = page.getByPlaceholder("Label (e.g., Custom Type)");

    // A blank label is refused before anything is written.
    await field.fill("   ");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await expectAlert(page, "Warning", "Please enter a label");

    await field.fill(" Portra Push ");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await row(custom, "Portra Push").waitFor();
    expect(customConfig(home)).toMatchObject({
      customFilmTypes: [{ value: "Portra Push", label: "Portra Push" }],
      customFilmFormats: [],
      customFrameSizeConfig: { userCustom: {} },
    });
    expect(await field.inputValue()).toBe("");

    // A built-in value is no new type; the typed text stays for another try.
    const before = customConfigText(home);
    await field.fill("Infrared B&W");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await expectAlert(page, "Error", "Failed to add film type. It may already exist.");
    expect(await field.inputValue()).toBe("Infrared B&W");
    expect(customConfigText(home)).toBe(before);

    // Both sub-tabs share the one add field's text.
    await page.getByRole("tab", { name: "Film Formats" }).click();
    expect(await page.getByPlaceholder("Label (e.g., Custom Format)").inputValue()).toBe("Infrared B&W");
    await page.getByRole("tab", { name: "Film Types" }).click();
    await field.fill("");
    await screenshots(page, "settings-film-types");

    await row(custom, "Portra Push").getByRole("button", { name: "Edit" }).click();
    const value = custom.getByPlaceholder("Value");
    const label = custom.getByPlaceholder("Label");
    expect([await value.inputValue(), await label.inputValue()]).toEqual(["Portra Push", "Portra Push"]);
    // Cancel leaves things as they were.
    await label.fill("Not kept");
    await custom.getByRole("button", { name: "Cancel" }).click();
    await row(custom, "Portra Push").getByRole("button", { name: "Edit" }).click();
    expect(await label.inputValue()).toBe("Portra Push");
    await value.fill("portra_push");
    await label.fill("Portra 800 Push");
    await custom.getByRole("button", { name: "Save" }).click();
    await row(custom, "Portra 800 Push").getByRole("button", { name: "Edit" }).waitFor();
    expect(customConfig(home).customFilmTypes).toEqual([{ value: "portra_push", label: "Portra 800 Push" }]);

    // The question can be declined; confirmed, the type goes.
    await row(custom, "Portra 800 Push").getByRole("button", { name: "Remove" }).click();
    const question = page.getByRole("dialog", { name: "Remove Film Type" });
    await question.getByText("Are you sure you want to remove this film type?").waitFor();
    await question.getByRole("button", { name: "Cancel" }).click();
    expect(customConfig(home).customFilmTypes).toHaveLength(1);
    await row(custom, "Portra 800 Push").getByRole("button", { name: "Remove" }).click();
    await question.getByRole("button", { name: "Remove" }).click();
    await expectAlert(page, "Success", "Film type removed successfully!");
    expect(customConfig(home).customFilmTypes).toEqual([]);
    await custom.getByText(/^No custom film types added yet\./).waitFor();
    await context.close();
  });

  it("keeps a failed save in edit mode and reports a failed remove", async () => {
    const home = makeTempHome();
    await saveCustomConfig(home, {
      customFilmTypes: [{ value: "Delta Push", label: "Delta Push" }],
      customFilmFormats: [],
      customFrameSizeConfig: { userCustom: {}, lastModified: "2026-01-01T00:00:00.000Z" },
      lastModified: "2026-01-01T00:00:00.000Z",
    });
    const { page, context, consoleLines } = await suite.open(home);
    await openFilmSettings(page, "Film Types");
    const custom = customSection(page, "User Custom Film Types");
    await row(custom, "Delta Push").getByRole("button", { name: "Edit" }).click();
    await custom.getByPlaceholder("Label").fill("Delta 3200 Push");
    blockCustomConfig(home);
    await custom.getByRole("button", { name: "Save" }).click();
    await expectAlert(page, "Error", "Failed to update film type. It may already exist.");
    expect(await custom.getByPlaceholder("Label").inputValue()).toBe("Delta 3200 Push");
    expect(consoleLines.some((line) => line.startsWith("Failed to update film type:"))).toBe(true);
    await custom.getByRole("button", { name: "Cancel" }).click();

    await expectFailedRemove(page, custom, "Delta Push", "Remove Film Type", "film type", consoleLines);
    await context.close();
  });
});

describe("the film formats sub-tab", () => {
  it("derives a format's value from its label, refuses labels without one, and resets the icon on save", async () => {
    const home = makeTempHome();
    await saveCustomConfig(home, {
      customFilmTypes: [],
      customFilmFormats: [
        { value: "35mm", label: "Shadow of 35mm", icon: "film.svg" },
        { value: "xpan", label: "XPan", icon: "films/35mm.svg" },
      ],
      customFrameSizeConfig: { userCustom: {}, lastModified: "2026-01-01T00:00:00.000Z" },
      lastModified: "2026-01-01T00:00:00.000Z",
      syncNote: "kept",
    });
    const { server, page, context } = await suite.open(home);
    await page.locator("#photo-selection-step").waitFor();
    await server.hook("menu-action", "film_formats");
    await page.getByRole("tab", { name: "Film Formats", selected: true }).waitFor();
    const builtIn = page.getByRole("region", { name: "Default Film Formats" });
    await row(builtIn, "110 Film").getByText("Default").waitFor();
    const custom = customSection(page, "User Custom Film Formats");
    await row(custom, "XPan").waitFor();
    // A stored format with a built-in value is not the user's to edit.
    expect(await custom.getByText("Shadow of 35mm").count()).toBe(0);
    const field = page.getByPlaceholder("Label (e.g., Custom Format)");
    const add = page.getByRole("button", { name: "Add", exact: true });

    const before = customConfigText(home);
    for (const text of ["", "×", "!!!"]) {
      await field.fill(text);
      await add.click();
      await expectAlert(page, "Warning", "Please enter a label");
    }
    await field.fill("35mm");
    await add.click();
    await expectAlert(page, "Error", "Failed to add film format. It may already exist.");
    expect(customConfigText(home)).toBe(before);

    await field.fill(" Portra Push ");
    await add.click();
    await row(custom, "Portra Push").waitFor();
    const afterAdd = customConfig(home);
    expect(afterAdd.customFilmFormats.at(-1)).toEqual({
      value: "_portra_push_",
      label: "Portra Push",
      icon: "film.svg",
    });
    expect(afterAdd.syncNote).toBe("kept");

    await row(custom, "XPan").getByRole("button", { name: "Edit" }).click();
    expect(await custom.getByPlaceholder("Value").inputValue()).toBe("xpan");
    // The user's list is at the foot of the tab: shown scrolled there, from the smaller
    // window up, where the larger one keeps it at the foot.
    await page.setViewportSize({ width: 900, height: 700 });
    await page.locator(".settings-tab-content").evaluate((element) => (element.scrollTop = element.scrollHeight));
    await screenshots(page, "settings-film-formats");
    await custom.getByPlaceholder("Label").fill("XPan Panorama");
    await custom.getByRole("button", { name: "Save" }).click();
    await row(custom, "XPan Panorama").getByRole("button", { name: "Edit" }).waitFor();
    expect(customConfig(home).customFilmFormats).toEqual([
      { value: "35mm", label: "Shadow of 35mm", icon: "film.svg" },
      { value: "xpan", label: "XPan Panorama", icon: "film.svg" },
      { value: "_portra_push_", label: "Portra Push", icon: "film.svg" },
    ]);

    await row(custom, "Portra Push").getByRole("button", { name: "Remove" }).click();
    const question = page.getByRole("dialog", { name: "Remove Film Format" });
    await question.getByText("Are you sure you want to remove this film format?").waitFor();
    await question.getByRole("button", { name: "Remove" }).click();
    await expectAlert(page, "Success", "Film format removed successfully!");
    await eventually("the format gone from the file", () => customConfig(home).customFilmFormats.length === 2);
    expect(await custom.getByText("Portra Push").count()).toBe(0);
    await context.close();
  });
});

describe("the user's film types and formats elsewhere", () => {
  it("are offered by the film manager once added here", async () => {
    const { page, context } = await suite.open();
    await openTools(page, "Films");
    await openFilmSettings(page, "Film Types");
    await page.getByPlaceholder("Label (e.g., Custom Type)").fill("Portra Push");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await row(customSection(page, "User Custom Film Types"), "Portra Push").waitFor();
    await page.getByRole("tab", { name: "Film Formats" }).click();
    await page.getByPlaceholder("Label (e.g., Custom Format)").fill("Half Roll");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await row(customSection(page, "User Custom Film Formats"), "Half Roll").waitFor();
    await page.click("#settings-modal-close-button");

    for (const [field, label] of [
      ["film-type", "Portra Push"],
      ["format", "Half Roll"],
    ] as const) {
      await page.locator(`.film-manager__dropdown[data-field="${field}"] .custom-dropdown__button`).click();
      await page.getByRole("option", { name: label, exact: true }).waitFor();
      await page.keyboard.press("Escape");
    }
    await context.close();
  });
});
