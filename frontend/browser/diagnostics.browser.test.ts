// The Diagnostics and About tabs in Chromium against the real back end: the debug switch and
// log, a debug report, ExifTool found or missing, and the preview cache emptied.
import { existsSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, invokeCli, makeTempHome, screenshots } from "./harness";
import { makeJpeg } from "./photoFiles";
import { hideExiftool } from "./noExiftool";

const suite = browserSuite();

async function openTab(page: Page, name: string) {
  await page.click("#app-settings-button");
  await page.getByRole("tab", { name }).click();
}

const alert = (page: Page) => page.locator(".modal-alert");

describe("the Diagnostics tab", () => {
  it("switches debug logging, shows and clears the log, and writes a report", async () => {
    const { page, context, consoleLines } = await suite.open();
    await openTab(page, "Diagnostics");
    await page.getByText("Debug logging is disabled").waitFor();
    // A fresh start has no log yet, which is no error.
    expect(consoleLines.filter((line) => line.includes("Failed to load debug logs"))).toEqual([]);
    await page.getByRole("button", { name: "Enable" }).click();
    await page.getByText("Debug logging is enabled").waitFor();
    await page.getByText("Status: Available").waitFor();
    await screenshots(page, "settings-diagnostics");

    const logArea = page.getByLabel("Debug log");
    await page.getByRole("button", { name: "Clear" }).first().click();
    await page.locator(".modal-confirm").getByRole("button", { name: "Clear" }).click();
    await alert(page).getByText("Debug logs cleared successfully!").waitFor();
    await alert(page).getByRole("button", { name: "OK" }).click();
    expect(await logArea.inputValue()).toMatch(/Debug logs cleared: Cleared by user from Settings\n?$/);

    await page.getByRole("button", { name: "Generate Report" }).click();
    await alert(page).getByText("Please enter a description of the issue").waitFor();
    await alert(page).getByRole("button", { name: "OK" }).click();
    await page.getByLabel("Issue Description").fill("  Previews stay grey  ");
    await page.getByRole("button", { name: "Generate Report" }).click();
    const done = alert(page).getByText(/^Debug report generated successfully at: /);
    await done.waitFor();
    const path = (await done.innerText()).replace("Debug report generated successfully at: ", "");
    expect(existsSync(path)).toBe(true);
    // The whole path shows: it wraps inside the dialog.
    const message = alert(page).locator(".modal-message");
    expect(await message.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
    await screenshots(page, "settings-debug-report");
    expect(await page.getByLabel("Issue Description").inputValue()).toBe("");
    await context.close();
  });

  it("says the ExifTool in /usr/bin is the system's", async () => {
    const home = makeTempHome();
    await invokeCli(home, "enable_debug_logging");
    const { page, context } = await suite.open(home);
    await openTab(page, "Diagnostics");
    await page.getByText("Path: /usr/bin/exiftool").waitFor();
    const logArea = page.getByLabel("Debug log");
    await expect
      .poll(
        async () => {
          await page
            .locator(".settings-card", { hasText: "Debug Logs" })
            .getByRole("button", { name: "Refresh" })
            .click();
          return (await logArea.inputValue()).match(/Available: .*/)?.[0] ?? "";
        },
        { timeout: 30_000 },
      )
      .toMatch(/^Available: [\d.]+ \(system\)$/);
    await context.close();
  });

  it("offers to install ExifTool when none is found, and says why it failed", async () => {
    const home = makeTempHome();
    hideExiftool(home);
    const { page, context } = await suite.open(home);
    await openTab(page, "Diagnostics");
    await page.getByText("Status: Not installed").waitFor();
    await page.getByText("ExifTool is required for metadata operations.").waitFor();
    await page.getByText("Path: Not found").waitFor();
    await page.getByRole("button", { name: "Install" }).click();
    await alert(page)
      .getByText(/^Failed to install ExifTool: /)
      .waitFor();
    await context.close();
  });

  it("empties the preview cache and counts what it removed", async () => {
    const home = makeTempHome();
    const photo = makeJpeg(join(home.root, "frame.jpg"), "64x48", "xc:gray");
    const server = await suite.serve(home);
    expect(await invokeCli(home, "get_preview", { path: photo, targetPx: 800 })).toMatch(/\.jpg/);
    const { page, context } = await suite.page(server);
    await openTab(page, "Diagnostics");
    const card = page.locator(".settings-card", { hasText: "Preview Cache" });
    await card.getByText("Previews: 1").waitFor();
    await card.getByRole("button", { name: "Clear" }).click();
    await alert(page)
      .getByText(/^Removed 1 preview \(.+\)\.$/)
      .waitFor();
    await alert(page).getByRole("button", { name: "OK" }).click();
    await card.getByText("Previews: 0").waitFor();
    expect(await card.getByRole("button", { name: "Clear" }).isDisabled()).toBe(true);
    await context.close();
  });
});

describe("the About tab", () => {
  it("names the version, the libraries and opens the maker's pages at the website setting", async () => {
    const home = makeTempHome();
    home.env.GRAINLEDGER_WEBSITE_URL = "http://127.0.0.1:9/maker";
    const { server, page, context } = await suite.open(home);
    await openTab(page, "About");
    await page.getByText("Version 0.1.0").waitFor();
    await screenshots(page, "settings-about");
    await page.getByRole("link", { name: "127.0.0.1:9/maker/documentation" }).click();
    await expect.poll(() => server.record<string[]>("opened-urls")).toEqual(["http://127.0.0.1:9/maker/documentation"]);
    // Help › Documentation goes to the same place.
    await server.hook("menu-action", "documentation");
    await expect
      .poll(() => server.record<string[]>("opened-urls"))
      .toEqual(["http://127.0.0.1:9/maker/documentation", "http://127.0.0.1:9/maker/documentation"]);
    await context.close();
  });
});
