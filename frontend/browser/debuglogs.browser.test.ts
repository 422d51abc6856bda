// The debug logs viewer in Chromium against the real back end and its log file.
import { appendFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { browserSuite, eventually, invokeCli, makeTempHome, readDebugLog, screenshots } from "./harness";

const suite = browserSuite();

describe("the debug logs viewer", () => {
  it("shows the log, refreshes it, and clears it after the question", async () => {
    const home = makeTempHome();
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    const { page, context } = await suite.open(home);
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

  it("wraps a long line inside the viewer instead of running it off the side", async () => {
    const home = makeTempHome();
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    const longPath = `/scans/${"very-long-folder-name/".repeat(30)}frame 01.tif`;
    await invokeCli(home, "debug_log_info", {
      component: "Probe",
      info: `Preview issue for ${longPath}: ${"no decoder ".repeat(40)}`,
    });
    const { page, context } = await suite.open(home);
    await page.click("#app-diagnostics-button");
    const area = page.locator("#debug-logs-modal-text");
    await expect.poll(() => area.textContent()).toContain("frame 01.tif");
    // Nothing is wider than the viewer: neither the view nor a block of lines, whose overflow
    // would be cut off unseen.
    const fits = () =>
      area.evaluate((el) => [el, ...el.querySelectorAll("pre")].every((e) => e.scrollWidth <= e.clientWidth));
    expect(await fits()).toBe(true);
    await screenshots(page, "debuglogs-long-line");
    for (const size of [
      { width: 900, height: 700 },
      { width: 1440, height: 900 },
    ]) {
      await page.setViewportSize(size);
      expect(await fits()).toBe(true);
    }
    await context.close();
  });

  it("opens a large log at its start and reaches its end by scrolling down", async () => {
    const home = makeTempHome();
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    const lines = Array.from({ length: 12_000 }, (_, i) =>
      `[2026-01-01 00:00:00.000 UTC] [INFO] [Filler] line ${i} `.padEnd(100, "x"),
    );
    appendFileSync(join(home.dataDir, "logs", "debug.log"), `${lines.join("\n")}\n`);
    const { page, context } = await suite.open(home);
    await page.click("#app-diagnostics-button");
    const area = page.locator("#debug-logs-modal-text");
    // Whether the line is laid out inside the view's visible part.
    const inView = (line: string) =>
      area.evaluate((el, line) => {
        const block = [...el.querySelectorAll("pre")].find((pre) => pre.textContent?.includes(line));
        if (!block) return false;
        const at = block.textContent!.indexOf(line);
        const range = document.createRange();
        range.setStart(block.firstChild!, at);
        range.setEnd(block.firstChild!, at + line.length);
        const box = range.getBoundingClientRect();
        const view = el.getBoundingClientRect();
        return box.height > 0 && box.top >= view.top && box.bottom <= view.bottom;
      }, line);
    // The viewer opens at the log's start, as it always has; the filler's end is not laid out.
    await expect.poll(() => inView(lines[0])).toBe(true);
    expect(await area.evaluate((el) => el.scrollTop)).toBe(0);
    expect(await area.textContent()).not.toContain(lines.at(-1)!);

    // Scrolling down lays out the rest, up to the log's newest line.
    await area.focus();
    await expect
      .poll(async () => {
        await page.keyboard.press("End");
        return (await area.textContent())!.includes(lines.at(-1)!);
      })
      .toBe(true);
    await page.keyboard.press("End");
    await expect.poll(() => area.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight <= 2)).toBe(true);
    await screenshots(page, "debuglogs-large-log-end");
    await context.close();
  });
});
