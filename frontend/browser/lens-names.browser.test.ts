// The lens name that reaches the photos, in Chromium against the real back end and ExifTool:
// the lenses step and the review step mounted together on a page of their own, with a roll of
// real JPEGs; the user picks or types a lens, applies the roll, and the tags are read back with
// `exiftool -j`. A preset loaded after another is written under its own name, a lens carried
// from the single-lens header to the per-frame page keeps its stored name, and a typed lens is
// written the same whether or not it was saved with "Save Lens" first.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { eventually, makeTempHome, screenshots, startTestServer, type Server, type TempHome } from "./harness";
import { buildStepPage, routeStepPage, stepEntry, stepPageForFile } from "./stepPage";
import { saveLens } from "./homeFiles";
import { readTags, type Tags } from "./reviewPage";
import { NIKON_F3, PORTRA_400, SETTINGS } from "../lib/rollTags/testRoll";

// The lenses step hands its record to the review step; the review's "Back" brings the step
// back with it, as the wizard does.
const ENTRY = stepEntry(
  { LensesStep: "lenses/LensesStep", ReviewStep: "review/ReviewStep" },
  `
function Harness() {
  const [lensData, setLensData] = useState(null);
  const [reviewing, setReviewing] = useState(false);
  if (reviewing) {
    return h(ReviewStep, {
      ...roll,
      lensData,
      onBack: () => setReviewing(false),
      onComplete: () => {},
      transitionDirection: "forward",
      animateBottomNav: false,
    });
  }
  return h(LensesStep, {
    photos: roll.photos,
    filmData: roll.filmData,
    cameraData: roll.cameraData,
    method: "manual",
    initialData: lensData,
    onBack: () => {},
    onComplete: (record) => {
      setLensData(record);
      setReviewing(true);
    },
    transitionDirection: "forward",
    animateBottomNav: false,
  });
}
`,
  '{ id: "app-main-content", className: "app-main-content" }',
);

let browser: Browser;
let pageDir: string;
let context: BrowserContext | null = null;
stepPageForFile(
  () => buildStepPage("lens-names", ENTRY),
  (b, dir) => ([browser, pageDir] = [b, dir]),
);

afterEach(async () => {
  await context?.close();
  context = null;
});

// Tagged in place (SETTINGS), names kept, one fixed day.
const FILM = { ...PORTRA_400, film_stock_type: "" };
const CAMERA = { ...NIKON_F3, serial: "" };

/** Real JPEGs in the folder `name` of the home. */
function makeRoll(home: TempHome, name: string, count: number): string[] {
  const folder = join(home.root, name);
  mkdirSync(folder, { recursive: true });
  return Array.from({ length: count }, (_, i) => {
    const path = join(folder, `frame ${String(i + 1).padStart(2, "0")}.jpg`);
    execFileSync("convert", ["-size", "60x40", `xc:rgb(${60 + i * 50},110,150)`, path]);
    return path;
  });
}

/** The lenses step for `photos` in a fresh context of its own. */
async function openStep(srv: Server, photos: string[]): Promise<Page> {
  context = await browser.newContext({ locale: "en-US", timezoneId: "UTC", viewport: { width: 1280, height: 860 } });
  const address = await routeStepPage(context, srv, "lens-names", pageDir, {
    photos,
    scanDates: {},
    filmData: FILM,
    cameraData: CAMERA,
    destinationSettings: SETTINGS,
  });
  const page = await context.newPage();
  await page.goto(address);
  await page.locator("#lenses-step-root").waitFor();
  return page;
}

/** Applies the roll from the review step; the tags of its photos. */
async function applyRoll(page: Page, photos: string[]): Promise<Tags[]> {
  await page.getByRole("button", { name: "Apply Metadata →" }).click();
  await page.locator("#review-success-container").waitFor({ timeout: 30_000 });
  return readTags(photos);
}

const card = (page: Page, title: string) => page.locator("#lens-preset-grid .lens-sidebar-card", { hasText: title });
const field = (page: Page, label: string) => page.locator("#lenses-single-mode-container").getByLabel(label);
const reviewLensName = async (page: Page) =>
  (await page.locator("#review-summary-lenses .review-summary-box__text").innerText()).trim();

describe("the lens name written into the photos", () => {
  it("is the name of the preset loaded last, with its focal length, after a zoom loaded before it", async () => {
    const home = makeTempHome();
    await saveLens(home, {
      name: "Sigma Zoom",
      lens_name: "Sigma Zoom",
      manufacturer: "Sigma",
      model: "Art",
      focal_min: "24",
      focal_max: "70",
      aperture_max: "2.8",
      aperture_min: "4",
    });
    await saveLens(home, {
      name: "Helios 44-2",
      lens_name: "Helios 44-2",
      manufacturer: "KMZ",
      focal_min: "58",
      aperture_max: "2",
    });
    const photos = makeRoll(home, "roll", 2);
    const server = await startTestServer(home);
    const page = await openStep(server, photos);

    await page.click("#lenses-mode-single-button");
    await card(page, "Sigma Zoom").click();
    expect(await page.locator("#lens-type-toggle .is-current").innerText()).toBe("Zoom");
    await card(page, "Helios 44-2").click();
    expect(await page.locator("#lens-type-toggle .is-current").innerText()).toBe("Prime");
    expect(await field(page, "Model (Optional)").inputValue()).toBe("");
    await page.click(".lenses-step__continue");

    await page.locator("#review-step-root").waitFor();
    expect(await reviewLensName(page)).toBe("Helios 44-2 58mm ƒ/2");
    await screenshots(page, "lens-names-review");
    for (const tags of await applyRoll(page, photos)) {
      expect(tags).toMatchObject({
        "ExifIFD:LensModel": "Helios 44-2 58mm ƒ/2",
        "ExifIFD:LensMake": "KMZ",
        "ExifIFD:FocalLength": 58,
        "ExifIFD:MaxApertureValue": 2,
      });
    }
  });

  it("keeps a preset's stored name when the lens goes from the single-lens header to the per-frame page", async () => {
    const home = makeTempHome();
    await saveLens(home, {
      name: "My Summicron",
      lens_name: "My Summicron",
      manufacturer: "Leica",
      model: "Summicron",
      focal_min: "35",
      aperture_max: "2",
    });
    const photos = makeRoll(home, "roll", 3);
    const server = await startTestServer(home);
    const page = await openStep(server, photos);

    await page.click("#lenses-mode-single-button");
    await card(page, "My Summicron").click();
    await page.locator("#lenses-step-header").getByRole("button", { name: "Multiple Lenses" }).click();
    await page.locator("#filmstrip-page-root").waitFor();
    const rollLens = page.locator("#filmstrip-lens-list .filmstrip-lens-card");
    expect(await rollLens.locator(".filmstrip-lens-card__name").allInnerTexts()).toEqual(["My Summicron"]);
    await eventually("every frame assigned", async () =>
      (await page.locator("#filmstrip-frame-selector-header .filmstrip-header__line").innerText()).endsWith(
        "3/3 assigned",
      ),
    );
    await page.locator(".preview-progress--done").waitFor();
    await page.mouse.move(0, 0);
    await screenshots(page, "lens-names-filmstrip-from-header");
    await page.getByRole("button", { name: "Continue →" }).click();

    await page.locator("#review-step-root").waitFor();
    expect(await page.locator("#review-summary-lenses .review-summary-box__detail").allInnerTexts()).toEqual([
      "Leica Summicron (35mm • f/2) (3 photos)",
    ]);
    for (const tags of await applyRoll(page, photos)) {
      expect(tags).toMatchObject({
        "ExifIFD:LensModel": "My Summicron 35mm ƒ/2",
        "ExifIFD:LensMake": "Leica",
        "ExifIFD:FocalLength": 35,
      });
    }
  });

  it.each([
    // The model already tells both numbers: written as typed, "f/" and all, and not told twice.
    ["Nikkor 50mm f/1.8 AI-S", "Nikon Nikkor 50mm f/1.8 AI-S"],
    // Only its focal length: the aperture is added once.
    ["Nikkor 50mm AI-S", "Nikon Nikkor 50mm AI-S ƒ/1.8"],
  ])("for the typed model %j is the text Review and the result card show", async (model, expected) => {
    const server = await startTestServer();
    const photos = makeRoll(server.home, "roll", 2);
    const page = await openStep(server, photos);
    await page.click("#lenses-mode-single-button");
    await field(page, "Manufacturer *").fill("Nikon");
    await field(page, "Model (Optional)").fill(model);
    await field(page, "Min Focal Length (mm) *").fill("50");
    await field(page, "Max Aperture (f/) *").fill("1.8");
    await page.click(".lenses-step__continue");

    await page.locator("#review-step-root").waitFor();
    const shown = await reviewLensName(page);
    const tags = await applyRoll(page, photos);
    const card = (await page.locator("#review-success-lens .success-card__value").innerText()).trim();
    expect([shown, card]).toEqual([expected, expected]);
    for (const tag of tags) {
      expect(tag).toMatchObject({
        "ExifIFD:LensModel": expected,
        "ExifIFD:LensMake": "Nikon",
        "ExifIFD:FocalLength": 50,
      });
    }
  });

  it.each([
    ["with a model", "FD", "Canon FD 50mm ƒ/1.8"],
    ["without a model", "", "Canon 50mm ƒ/1.8"],
  ])("is the same for a typed lens %s whether or not it was saved with Save Lens", async (_, model, expected) => {
    const server = await startTestServer();
    const home = server.home;
    const written: unknown[] = [];
    for (const save of [false, true]) {
      const photos = makeRoll(home, save ? "saved" : "unsaved", 2);
      const page = await openStep(server, photos);
      await page.click("#lenses-mode-single-button");
      await field(page, "Manufacturer *").fill("Canon");
      if (model) await field(page, "Model (Optional)").fill(model);
      await field(page, "Min Focal Length (mm) *").fill("50");
      await field(page, "Max Aperture (f/) *").fill("1.8");
      if (save) {
        await page.locator("#lens-preset-management").getByRole("button", { name: "Save Lens" }).click();
        await page.locator("#lens-preset-grid .lens-sidebar-card.is-selected").waitFor();
        // Save Lens lists the lens at once; its file is there once the back end has answered.
        await expect
          .poll(() => readdirSync(join(home.dataDir, "presets")).filter((f) => f.startsWith("lens_")))
          .toHaveLength(1);
      }
      await page.click(".lenses-step__continue");
      await page.locator("#review-step-root").waitFor();
      const tags = await applyRoll(page, photos);
      written.push(...tags.map((t) => t["ExifIFD:LensModel"]));
      expect(tags.map((t) => t["ExifIFD:FocalLength"])).toEqual([50, 50]);
      await context!.close();
      context = null;
    }
    expect(written).toEqual([expected, expected, expected, expected]);
    const [file] = readdirSync(join(home.dataDir, "presets")).filter((f) => f.startsWith("lens_"));
    expect(readFileSync(join(home.dataDir, "presets", file), "utf8")).toContain("Manufacturer: Canon");
  });
});
