// The window at its minimum size (900 × 700) in Chromium against the real back end: every
// control of the photo step and the per-frame lens page inside the window and clear of the
// others, the lightboxes over the whole window; settings tabs opening at their top; long and
// right-to-left preset names kept inside their cards; the wizard's sidebar entry played once.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { browserSuite, eventually, invokeCli, screenshots, type Server, type TempHome } from "./harness";
import { choosePhotos, continueWithTypedFilm, openSettings, toFilmStep } from "./roads";
import { makeRoll } from "./photoFiles";
import { settled } from "./pointer";
import { lightboxImageLoaded } from "./lightbox";

const suite = browserSuite();

const MINIMUM = { width: 900, height: 700 };

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

async function boxOf(locator: Locator): Promise<Box> {
  const box = await locator.boundingBox();
  if (!box) throw new Error(`${locator} is not shown`);
  return box;
}

/** Fails unless the whole of `locator` lies inside the window. */
async function expectInWindow(page: Page, locator: Locator, what: string) {
  const box = await boxOf(locator);
  const size = page.viewportSize()!;
  expect(
    {
      what,
      left: box.x >= -0.5,
      top: box.y >= -0.5,
      right: box.x + box.width <= size.width + 0.5,
      bottom: box.y + box.height <= size.height + 0.5,
    },
    `${what} at ${JSON.stringify(box)}`,
  ).toEqual({ what, left: true, top: true, right: true, bottom: true });
}

function overlap(a: Box, b: Box): boolean {
  const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  return w > 0.5 && h > 0.5;
}

async function expectApart(a: Locator, b: Locator, what: string) {
  const [boxA, boxB] = [await boxOf(a), await boxOf(b)];
  expect(overlap(boxA, boxB), `${what}: ${JSON.stringify(boxA)} and ${JSON.stringify(boxB)}`).toBe(false);
}

/** Fails unless `locator` is its own to press near its top and its bottom edge: nothing
 * covers it there and no container clips it away. */
async function expectUncovered(locator: Locator, what: string) {
  const box = await boxOf(locator);
  const x = box.x + box.width / 2;
  for (const y of [box.y + 4, box.y + box.height - 4]) {
    const own = await locator.evaluate(
      (el, [px, py]) => {
        const hit = document.elementFromPoint(px, py);
        return hit !== null && el.contains(hit);
      },
      [x, y] as const,
    );
    expect(own, `${what} at ${JSON.stringify(box)}, at y ${y}`).toBe(true);
  }
}

const makeGradientRoll = (home: TempHome, sizes: string[]) => makeRoll(home, sizes, "gradient:#d8a060-#203050");

async function openAtMinimum(srv: Server): Promise<Page> {
  const { page } = await suite.page(srv);
  await page.setViewportSize(MINIMUM);
  await page.locator("#photo-selection-step").waitFor();
  return page;
}

/** The method and film steps, a 35 mm film typed in: the page goes on to the camera step. */
async function toCameraStep(page: Page) {
  await page.click("#method-button-manual");
  await continueWithTypedFilm(page, { manufacturer: "Kodak", name: "Portra", iso: "400", format: "35mm" });
}

async function chooseRoll(page: Page, srv: Server, roll: string[]) {
  await choosePhotos(page, srv, roll, `${roll.length} frames loaded`);
  await page.locator(".preview-progress--done").waitFor();
}

/** The lightbox covers the whole window; its picture fits inside it. */
async function expectLightboxOverWindow(page: Page, layer: Locator, picture: Locator) {
  const size = page.viewportSize()!;
  const box = await boxOf(layer);
  expect(box).toEqual({ x: 0, y: 0, width: size.width, height: size.height });
  const image = await boxOf(picture);
  expect(image.width).toBeLessThanOrEqual(size.width * 0.95 + 0.5);
  expect(image.height).toBeLessThanOrEqual(size.height * 0.95 + 0.5);
  await expectInWindow(page, picture, "the large picture");
}

describe("the window at 900 × 700", () => {
  it("shows the whole photo step: the strip clear of the footer, Arrange by and its list in view, the lightbox over everything", async () => {
    const server = await suite.serve();
    const roll = makeGradientRoll(server.home, ["600x400", "400x600", "600x400", "600x400"]);
    const page = await openAtMinimum(server);
    await chooseRoll(page, server, roll);
    await settled(page, page.locator("#photo-selection-filmstrip-container"));

    const strip = page.locator("#photo-selection-filmstrip-container");
    const sort = page.locator(".photo-selection-sort-section");
    const footer = page.locator("#photo-selection-footer");
    const continueButton = page.locator("#photo-selection-continue-button");
    for (const [locator, what] of [
      [strip, "the strip"],
      [sort, "Arrange by"],
      [footer, "the footer"],
      [continueButton, "Continue"],
    ] as const) {
      await expectInWindow(page, locator, what);
    }
    await expectApart(strip, footer, "the strip and the footer");
    await expectApart(strip, sort, "the strip and Arrange by");
    await expectApart(sort, footer, "Arrange by and the footer");
    await expectApart(page.locator("#build-stamp"), continueButton, "the build stamp and Continue");
    await expectApart(
      page.locator("#build-stamp"),
      page.locator("#photo-selection-clear-button"),
      "the build stamp and Clear All",
    );
    // A frame's picture with its number fits in the strip.
    await expectInWindow(page, page.locator(".photo-selection-frame__number").first(), "the first frame's number");
    await screenshots(page, "layout-photos");

    await page.click("#photo-selection-sort-button");
    const list = page.getByRole("listbox", { name: "Arrange by" });
    await list.waitFor();
    await expectInWindow(page, list, "the Arrange by list");
    await screenshots(page, "layout-photos-sort");
    // Escape closes the list without choosing.
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "detached" });
    await page.click("#photo-selection-sort-button");
    await page.getByRole("option", { name: "Filename (A-Z)", exact: true }).click();
    await list.waitFor({ state: "detached" });

    await page.locator(".photo-selection-frame").first().hover();
    await page.keyboard.press("Space");
    const lightbox = page.locator("#photo-selection-lightbox");
    await lightbox.waitFor();
    await lightboxImageLoaded(page);
    await expectLightboxOverWindow(page, lightbox, page.locator(".photo-selection-lightbox__image"));
    await screenshots(page, "layout-photos-lightbox");
  }, 180_000);

  it("shows every entry of the film type list, none under the bottom bar", async () => {
    const server = await suite.serve();
    const roll = makeGradientRoll(server.home, ["600x400", "600x400"]);
    const page = await openAtMinimum(server);
    await chooseRoll(page, server, roll);
    await page.click("#photo-selection-continue-button");
    await page.click("#method-button-manual");
    const form = page.locator("#film-manual-entry-form");
    await form.waitFor();
    await form.locator("#custom-dropdown-button").click();
    const list = form.getByRole("listbox");
    await list.waitFor();
    const options = list.getByRole("option");
    expect(await options.count()).toBeGreaterThan(3);
    await screenshots(page, "layout-film-types");
    // The whole list, as it opens, is in view and its own; what does not fit scrolls inside it.
    await expectInWindow(page, list, "the film type list");
    await expectUncovered(list, "the film type list");
    const last = options.last();
    await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expectUncovered(last, "the last film type");
    await last.click();
    await list.waitFor({ state: "detached" });
  }, 180_000);

  it("shows the per-frame page's lens form with every field reachable above its buttons, and whole frames in every row", async () => {
    const server = await suite.serve();
    const roll = makeGradientRoll(server.home, ["600x400", "600x400", "600x400", "400x600", "600x400"]);
    const page = await openAtMinimum(server);
    await chooseRoll(page, server, roll);
    await page.click("#photo-selection-continue-button");
    await toCameraStep(page);
    const camera = page.locator("#camera-manual-entry-form");
    await camera.waitFor();
    await camera.getByLabel("Manufacturer", { exact: true }).fill("Nikon");
    await camera.getByLabel("Model", { exact: true }).fill("F3");
    await page.click("#camera-continue-button");
    await page.click("#lenses-mode-multiple-button");
    await page.locator("#filmstrip-page-root").waitFor();
    await eventually(
      "the strips",
      async () => (await page.locator(".filmstrip-strip .filmstrip-frame__image").count()) === roll.length,
    );

    // Every frame lies inside its strip's frame area: none is clipped at the strip's edge.
    await eventually("the rows laid out for the measured thumbnails", async () => {
      const clipped = await page.locator(".filmstrip-strip").evaluateAll((strips) =>
        strips.flatMap((strip) => {
          const edge = strip.getBoundingClientRect().right;
          return [...strip.querySelectorAll(".filmstrip-frame")]
            .filter((f) => f.getBoundingClientRect().right > edge + 0.5)
            .map((f) => f.getAttribute("data-frame-index"));
        }),
      );
      expect(clipped).toEqual([]);
      return true;
    });
    await expectApart(
      page.locator("#build-stamp"),
      page.locator(".filmstrip-bottom__continue"),
      "the build stamp and Continue",
    );

    await page.locator("#filmstrip-add-lens-button").click();
    const form = page.locator("#filmstrip-add-lens-form");
    await form.waitFor();
    const buttons = page.locator("#filmstrip-form-action-buttons");
    await expectInWindow(page, buttons, "the form's buttons");
    const fields = form.locator(".filmstrip-form__fields input");
    for (let i = 0; i < (await fields.count()); i++) {
      const input = fields.nth(i);
      await input.scrollIntoViewIfNeeded();
      await expectInWindow(page, input, `field ${i}`);
      await expectApart(input, buttons, `field ${i} and the form's buttons`);
    }
    // No row of the short scrolling column is squeezed below its own content, which would
    // then run under the rows after it and the buttons.
    const squeezed = await form
      .locator(".filmstrip-form__fields > *")
      .evaluateAll((rows) =>
        rows.filter((row) => row.scrollHeight > row.clientHeight + 1).map((row) => row.outerHTML.slice(0, 80)),
      );
    expect(squeezed).toEqual([]);
    await screenshots(page, "layout-filmstrip-form");
    await page.locator("#filmstrip-form-cancel-button").click();

    await page.locator(".filmstrip-strip .filmstrip-frame").first().hover();
    await page.keyboard.press("Space");
    const lightbox = page.locator("#filmstrip-lightbox-modal");
    await lightbox.getByText("Frame 01").waitFor();
    await screenshots(page, "layout-filmstrip-lightbox");
    const box = await boxOf(lightbox);
    expect(box).toEqual({ x: 0, y: 0, width: MINIMUM.width, height: MINIMUM.height });
  }, 180_000);
});

describe("the settings view", () => {
  it("opens each tab at its top, and the update channel reads light on dark", async () => {
    const server = await suite.serve();
    const page = await openAtMinimum(server);
    await openSettings(page);
    const panel = page.getByRole("tabpanel");
    await panel.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    expect(await panel.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
    for (const tab of ["Diagnostics", "General"]) {
      await page.getByRole("tab", { name: tab }).click();
      await page.getByRole("tab", { name: tab, selected: true }).waitFor();
      expect(await page.getByRole("tabpanel").evaluate((el) => el.scrollTop)).toBe(0);
      await page.getByRole("tabpanel").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    }

    // The window's engine draws a native select with the desktop's light theme: the control
    // draws itself and asks for dark lists, with dark options.
    const look = await page
      .locator(".settings-select")
      .first()
      .evaluate((el) => {
        const style = getComputedStyle(el);
        const option = el.querySelector("option");
        const optionStyle = option ? getComputedStyle(option) : null;
        return {
          appearance: style.appearance,
          scheme: style.colorScheme,
          color: style.color,
          background: style.backgroundColor,
          option: optionStyle && [optionStyle.color, optionStyle.backgroundColor],
        };
      });
    expect(look).toEqual({
      appearance: "none",
      scheme: "dark",
      color: "rgb(255, 255, 255)",
      background: "rgb(26, 26, 26)",
      option: ["rgb(255, 255, 255)", "rgb(26, 26, 26)"],
    });
  });
});

describe("user texts", () => {
  // The longest that a preset file name holds, in one word.
  const LONG = "Hasselblad".repeat(22);
  const SPOOF = "\u202Egpj.exe";
  const TIME = "2026-01-01T00:00:00Z";

  async function saveCamera(home: TempHome, manufacturer: string, model: string) {
    const preset = {
      id: "new",
      name: `${manufacturer} ${model}`,
      manufacturer,
      model,
      serial: "",
      film_format: "35mm",
      supported_frame_sizes: null,
      interchangeable_backs: false,
      created: TIME,
      modified: TIME,
    };
    expect(await invokeCli(home, "save_camera_preset", { preset })).toContain('"id":"/');
  }

  /** No sideways scrolling anywhere in the page, and no card text wider than its card. */
  async function expectNoSidewaysScroll(page: Page, cards: string, texts: string) {
    const wide = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>("*")]
        .filter((el) => {
          const style = getComputedStyle(el);
          return el.scrollWidth > el.clientWidth + 1 && /(auto|scroll)/.test(style.overflowX);
        })
        .map((el) => `${el.id || el.className}: ${el.scrollWidth} > ${el.clientWidth}`),
    );
    expect(wide).toEqual([]);
    const outside = await page.locator(cards).evaluateAll(
      (els, sel) =>
        els.flatMap((card) => {
          const edge = card.getBoundingClientRect();
          return [...card.querySelectorAll<HTMLElement>(sel)]
            .filter((t) => t.getBoundingClientRect().right > edge.right + 0.5)
            .map((t) => t.className);
        }),
      texts,
    );
    expect(outside).toEqual([]);
  }

  /** The spoofed name is shown in its stored order: the override does not turn it round. */
  async function expectShownInStoredOrder(page: Page, cards: string) {
    const shown = await page
      .locator(cards, { hasText: "gpj.exe" })
      .first()
      .evaluate((card) => {
        const text = [...card.querySelectorAll<HTMLElement>("*")].find(
          (el) => el.childElementCount === 0 && el.textContent?.includes("gpj.exe"),
        )!;
        return { text: text.textContent, isolated: getComputedStyle(text).unicodeBidi };
      });
    expect(shown.text).not.toContain("\u202E");
    expect(shown.text).toContain("gpj.exe");
    expect(shown.isolated).toBe("isolate");
  }

  it("keeps a long unbroken name inside its card and shows a right-to-left override as stored, in My Cameras and the manager", async () => {
    const server = await suite.serve();
    await saveCamera(server.home, LONG, "F3");
    await saveCamera(server.home, "Nikon", SPOOF);
    const page = await openAtMinimum(server);

    // The camera step's sidebar.
    await choosePhotos(page, server, ["/roll/frame 01.jpg"], "1 frame loaded");
    await page.click("#photo-selection-continue-button");
    await toCameraStep(page);
    await page.locator("#camera-preset-grid .camera-preset-card").nth(1).waitFor();
    await expectNoSidewaysScroll(page, "#camera-preset-grid .camera-preset-card", "span");
    await expectShownInStoredOrder(page, "#camera-preset-grid .camera-preset-card");
    await screenshots(page, "layout-long-names-sidebar");

    // The camera manager.
    await server.hook("menu-action", { action: "tools", tab: "cameras" });
    await page.getByRole("tab", { name: "Cameras", selected: true }).waitFor();
    await page.locator("[data-preset-card]").nth(1).waitFor();
    await expectNoSidewaysScroll(page, "[data-preset-card]", ".preset-card-title, .preset-card-subtitle");
    await expectShownInStoredOrder(page, "[data-preset-card]");
    await screenshots(page, "layout-long-names-manager");
  });
});

describe("the wizard's layout animations", () => {
  it("plays the sidebar's and bottom bar's entry when a step is entered, not again after the tools view", async () => {
    const server = await suite.serve();
    const page = await openAtMinimum(server);
    await toFilmStep(page, server, ["/roll/frame 01.jpg"], "1 frame loaded");
    await page.locator("#film-manual-entry-form").waitFor();
    const animated = () =>
      page.evaluate(() => document.querySelectorAll(".wizard-sidebar-enter, .wizard-bottom-nav").length);
    expect(await animated()).toBeGreaterThan(0);

    await server.hook("menu-action", { action: "tools", tab: "cameras" });
    await page.locator("#film-manual-entry-form").waitFor({ state: "detached" });
    await page.click("#tools-back-button");
    await page.locator("#film-manual-entry-form").waitFor();
    expect(await animated()).toBe(0);
  });
});
