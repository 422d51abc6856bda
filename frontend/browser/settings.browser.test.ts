// The settings view in Chromium against the real back end and an update service on 127.0.0.1:
// the tab a menu item names, the update channel stored, the check's three outcomes, and the
// configuration reset.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { browserSuite, eventually, makeTempHome, screenshots } from "./harness";
import { updateService } from "./fakeServices";
import { openSettings } from "./roads";
import { customConfig, saveCustomConfig } from "./homeFiles";

const suite = browserSuite();

describe("the settings view", () => {
  it("opens on the tab a menu item names", async () => {
    const { server, page, context } = await suite.open();
    await page.locator("#photo-selection-step").waitFor();
    await server.hook("menu-action", "camera_sizes");
    await page.getByRole("tab", { name: "Camera Settings", selected: true }).waitFor();
    // A second action switches the tab of the overlay already open.
    await server.hook("menu-action", "diagnostics");
    await page.getByRole("tab", { name: "Diagnostics", selected: true }).waitFor();
    expect(await page.locator("#settings-modal-overlay").count()).toBe(1);
    await context.close();
  });

  it("stores the update channel and shows what a check found", async () => {
    const home = makeTempHome();
    const update = await updateService(home, {
      success: true,
      update_available: true,
      latest: { version: "0.2.0", download_url: "https://example.invalid/GrainLedger.AppImage" },
    });
    const { page, context } = await suite.open(home);
    await openSettings(page);
    await page.getByText("Installed version: 0.1.0").waitFor();
    await page.getByLabel("Channel").selectOption("beta");
    await eventually(
      "the stored channel",
      () => JSON.parse(readFileSync(join(home.dataDir, "update_prefs.json"), "utf8")).channel === "beta",
    );
    await page.getByRole("button", { name: "Check for updates" }).click();
    await page.getByText("Version 0.2.0 is available.").waitFor();
    expect(update.channels.at(-1)).toBe("beta");
    // The start-up check found it too: the banner under the header offers it.
    await page.locator("#update-banner").getByText("GrainLedger 0.2.0 is available.").waitFor();
    await screenshots(page, "settings-general");
    // A new channel hides the earlier result.
    await page.getByLabel("Channel").selectOption("stable");
    await eventually(
      "the result hidden",
      async () => (await page.getByText("Version 0.2.0 is available.").count()) === 0,
    );
    await context.close();
  });

  it.each([
    [{ success: true, update_available: false }, "You are on the latest stable release."],
    [null, /^Could not reach the update server: Network error: /],
  ])("a check answering %j shows its line", async (reply, line) => {
    const home = makeTempHome();
    if (reply) await updateService(home, reply);
    const { page, context } = await suite.open(home);
    await openSettings(page);
    if (!reply) await page.getByText("Last checked: Not yet").waitFor();
    await page.getByRole("button", { name: "Check for updates" }).click();
    await page.getByText(line).waitFor();
    await context.close();
  });

  it("restores the default configuration after the question", async () => {
    const home = makeTempHome();
    const custom = {
      customFilmTypes: [{ value: "lomo_purple", label: "LomoChrome Purple" }],
      customFilmFormats: [],
      customFrameSizeConfig: {
        userCustom: { "35mm": [{ value: "half", label: "Half frame" }] },
        lastModified: "2026-01-01T00:00:00.000Z",
      },
      lastModified: "2026-01-01T00:00:00.000Z",
    };
    await saveCustomConfig(home, custom);
    const { page, context } = await suite.open(home);
    await openSettings(page);
    await page.getByRole("button", { name: "Restore Default Settings" }).click();
    await page
      .getByRole("dialog", { name: "Restore Default Settings" })
      .getByRole("button", { name: "Restore" })
      .click();
    await page.getByText("Default settings restored successfully!").waitFor();
    const stored = customConfig(home);
    expect(stored.customFilmTypes).toEqual([]);
    expect(stored.customFrameSizeConfig.userCustom).toEqual({});
    await page.getByRole("button", { name: "OK" }).click();
    expect(await page.getByText("Default settings restored successfully!").count()).toBe(0);
    await context.close();
  });
});
