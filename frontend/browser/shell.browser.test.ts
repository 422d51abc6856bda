// The page frame in Chromium: the header and the step bar fit on one line from the window's
// minimum width up, on the photo step and on a later one; a settings menu action opens the
// overlay once.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSuite } from "./harness";
import { choosePhotos } from "./roads";

const suite = browserSuite();

interface Fit {
  width: number;
  problems: string[];
}

/** Everything in the header and the bar that is cut off, wrapped, overlapping or outside. */
function barProblems(page: Page, width: number): Promise<Fit> {
  return page.evaluate((width) => {
    const problems: string[] = [];
    const box = (el: Element) => el.getBoundingClientRect();
    const inside = (el: Element, what: string) => {
      const r = box(el);
      if (r.left < 0 || r.right > window.innerWidth) problems.push(`${what} leaves the window (${r.left}..${r.right})`);
    };
    for (const el of document.querySelectorAll("#app-header-actions > *")) inside(el, `header ${el.id}`);
    const button = document.querySelector(".progress-bar-button")!;
    inside(button, button.textContent!.trim());
    const text = button.querySelector("span")!;
    const line = parseFloat(getComputedStyle(text).lineHeight);
    if (box(text).height > line * 1.5) problems.push(`"${text.textContent}" wraps`);
    for (const label of document.querySelectorAll<HTMLElement>(".progress-step-label")) {
      inside(label, label.textContent!);
      if (label.scrollWidth > label.clientWidth + 1) problems.push(`"${label.textContent}" is clipped`);
      if (box(label).height > parseFloat(getComputedStyle(label).lineHeight) * 1.5) {
        problems.push(`"${label.textContent}" wraps`);
      }
    }
    const labels = [...document.querySelectorAll(".progress-step-label")];
    const lastLabel = box(labels[labels.length - 1]);
    if (lastLabel.right > box(button).left) problems.push("the last step runs into the action button");
    const bar = box(document.getElementById("app-progress-bar")!);
    if (bar.height > 80) problems.push(`the bar is ${bar.height} px high`);
    return { width, problems };
  }, width);
}

describe("the page frame", () => {
  it.each([900, 1000, 1440])("keeps the header and the step bar on one line at %i px", async (width) => {
    const { server, page, context } = await suite.open();
    await page.setViewportSize({ width, height: 700 });
    await page.locator("#progress-tools-button").waitFor();
    expect(await barProblems(page, width)).toEqual({ width, problems: [] });

    await choosePhotos(page, server, ["/roll/a.jpg"]);
    await page.click("#photo-selection-continue-button");
    await page.locator("#progress-start-over-button").waitFor();
    expect(await barProblems(page, width)).toEqual({ width, problems: [] });
    await context.close();
  });

  it("opens the settings overlay from the menu once, a second action only switches its tab", async () => {
    const { server, page, context } = await suite.open();
    await page.locator("#photo-selection-step").waitFor();
    await server.hook("menu-action", "diagnostics");
    await page.locator("#settings-modal-overlay").waitFor();
    await server.hook("menu-action", "camera_sizes");
    await page.waitForTimeout(300);
    expect(await page.locator("#settings-modal-overlay").count()).toBe(1);
    await page.click("#settings-modal-close-button");
    expect(await page.locator("#settings-modal-overlay").count()).toBe(0);
    await context.close();
  });

  it("takes the installed Lato and asks the web-font service nothing", async () => {
    const { page, context } = await suite.open();
    const offMachine: string[] = [];
    page.on("request", (request) => {
      if (new URL(request.url()).hostname !== "127.0.0.1") offMachine.push(request.url());
    });
    await page.reload();
    await page.locator("#photo-selection-step").waitFor();
    await page.waitForTimeout(500);
    expect(offMachine).toEqual([]);
    expect(await page.evaluate(() => document.querySelectorAll("link[rel=stylesheet][href^=http]").length)).toBe(0);
    await context.close();
  });
});
