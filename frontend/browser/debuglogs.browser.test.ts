// The debug logs viewer in Chromium against the real back end and its log file.
import { afterEach, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import {
  browserForFile,
  eventually,
  invokeCli,
  makeTempHome,
  openPage,
  readDebugLog,
  screenshots,
  startServer,
  type Server,
} from "./harness";

let browser: Browser;
browserForFile((b) => (browser = b));
let server: Server | null = null;

afterEach(async () => {
  await server?.stop();
  server = null;
});

describe("the debug logs viewer", () => {
  it("shows the log, refreshes it, and clears it after the question", async () => {
    const home = makeTempHome();
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    server = await startServer(home);
    const { page, context } = await openPage(browser, server);
    await eventually("the start-up lines", () => readDebugLog(home).includes("App initialization took"));

    await page.click("#app-diagnostics-button");
    const area = page.locator("#debug-logs-modal-text");
    const shown = () => area.textContent().then((t) => t ?? "");
    await expect.poll(() => shown()).toContain("Application initialization completed successfully");
    await screenshots(page, "debuglogs-viewer");

    await invokeCli(home, "debug_log_info", { component: "Probe", info: "written after opening" });
    expect(await shown()).not.toContain("written after opening");
    await page.getByRole("button", { name: "Refresh" }).click();
    await expect.poll(() => shown()).toContain("[Probe] written after opening");

    // A click in the text keeps the viewer; cancelling the question keeps the log.
    await area.click();
    await page.getByRole("button", { name: "Clear Logs" }).click();
    await page.locator(".modal-confirm").getByRole("button", { name: "Cancel" }).click();
    expect(readDebugLog(home)).toContain("written after opening");

    await page.getByRole("button", { name: "Clear Logs" }).click();
    await page.locator(".modal-confirm").getByRole("button", { name: "Clear", exact: true }).click();
    await expect.poll(() => shown()).not.toContain("written after opening");
    expect(readDebugLog(home)).toMatch(/^\[[^\]]+\] Debug logs cleared: Cleared from debug logs modal\n/);
    expect(await shown()).toContain("Debug logs cleared: Cleared from debug logs modal");

    await page.getByRole("button", { name: "Close" }).click();
    expect(await page.locator("#debug-logs-modal-overlay").count()).toBe(0);
    await context.close();
  });
});
