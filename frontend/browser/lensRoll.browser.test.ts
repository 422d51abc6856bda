// Lenses given frame by frame, then the roll chosen again, in Chromium against the real back end
// and the real ExifTool: the whole page walked as a user does — photos chosen, film and camera
// typed, two roll lenses typed on the per-frame page and given to frames by clicks, on to the
// destination step, then back to the photo step, which starts empty, and a changed roll chosen.
// The per-frame page's count, Review's lens lines and the lens each photo carries once applied
// (read back with `exiftool -j`) follow the photos, not their frame numbers. The lenses step on
// a page of its own shows what it says when handed assignments it cannot place.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { describe, expect, it, onTestFinished } from "vitest";
import {
  eventually,
  openPage,
  SCREENSHOT_DIR,
  SCREENSHOT_SIZES,
  screenshots,
  startTestServer,
  type Server,
} from "./harness";
import { readTags } from "./reviewPage";
import { choosePhotos } from "./roads";
import { buildStepPage, routeStepPage, stepEntry, stepPageForFile } from "./stepPage";

// The lenses step with the record handed in through the page's address, as the wizard hands
// back the one it kept; a hand-over shows the record.
const ENTRY = stepEntry(
  { LensesStep: "lenses/LensesStep" },
  `
function Harness() {
  const [record, setRecord] = useState(null);
  if (record) return h("pre", { id: "handed-over" }, JSON.stringify(record));
  return h(LensesStep, {
    ...roll,
    method: "manual",
    onBack: () => {},
    onComplete: setRecord,
    transitionDirection: "forward",
    animateBottomNav: false,
  });
}
`,
  '{ id: "app-main-content", className: "app-main-content" }',
);

let browser: Browser;
let pageDir: string;
stepPageForFile(
  () => buildStepPage("lens-roll", ENTRY),
  (b, dir) => ([browser, pageDir] = [b, dir]),
);

const HELIOS = "Гелиос 58mm f/2";
const ZENITAR = "Зенитар 16mm f/2.8";
// The roll the lenses are first given on, in the photo step's order by name: frames 01 and 02
// Helios, 03 none, 04 Zenitar.
const FIRST_ROLL = ["10 кадр.jpg", "20 写真.jpg", "30 zdjęcie.jpg", "40 Łódź.jpg"];

/** Real JPEGs, each of its own colour, in the home's "roll" folder: name → path. */
function makePhotos(server: Server, names: string[]): Record<string, string> {
  const folder = join(server.home.root, "roll");
  mkdirSync(folder, { recursive: true });
  const paths: Record<string, string> = {};
  names.forEach((name, i) => {
    paths[name] = join(folder, name);
    execFileSync("convert", ["-size", "60x40", `xc:rgb(${20 + i * 45},90,${220 - i * 40})`, paths[name]]);
  });
  return paths;
}

const header = (page: Page) => page.locator("#filmstrip-frame-selector-header .filmstrip-header__line");
const notice = (page: Page) => page.locator("#filmstrip-assignments-notice");
const frame = (page: Page, index: number) => page.locator(`#filmstrip-grid-scrollable [data-frame-index="${index}"]`);
const formField = (page: Page, label: string) =>
  page.locator("#filmstrip-add-lens-form").getByLabel(label, { exact: true });

/** Types a prime into the roll lens form and adds it; it is then the selected lens. */
async function addRollPrime(page: Page, manufacturer: string, focal: string, aperture: string, name: string) {
  await page.locator("#filmstrip-add-lens-button").click();
  await formField(page, "Manufacturer").fill(manufacturer);
  await formField(page, "Focal length").fill(focal);
  await formField(page, "Widest aperture").fill(aperture);
  await page.locator("#filmstrip-add-update-lens-submit").click();
  await page.locator("#filmstrip-lens-list .filmstrip-lens-card.is-selected", { hasText: name }).waitFor();
}

/** Chooses `paths` in the photo step, in the order by name or, with `zToA`, the other way,
 * and goes through film and camera (typed the first time, taken as kept afterwards) to the
 * lenses step. */
async function toLenses(page: Page, server: Server, paths: string[], first: boolean, zToA = false) {
  await choosePhotos(page, server, paths, `${paths.length} frames loaded`);
  if (zToA) {
    await page.click("#photo-selection-sort-button");
    await page.getByRole("option", { name: "Filename (Z-A)" }).click();
  }
  await page.click("#photo-selection-continue-button");
  await page.click("#method-button-manual");
  if (first) {
    await page.fill("#film-manufacturer-input", "Kodak");
    await page.fill("#film-name-input", "Portra 400");
    await page.fill("#film-iso-input", "400");
    await page.locator(".film-format-option", { hasText: "35mm" }).first().click();
  }
  await page.click("#film-continue-button");
  if (first) {
    await page.fill("#camera-manufacturer-input", "Zenit");
    await page.fill("#camera-model-input", "E");
  }
  await page.click("#camera-continue-button");
  await page.locator("#lenses-step-root").waitFor();
}

/** Review's lines under "Lenses", as shown. */
const reviewLensLines = (page: Page) =>
  page.locator("#review-summary-lenses .review-summary-box__detail").allInnerTexts();

const photosText = (n: number) => `${n} ${n === 1 ? "photo" : "photos"}`;
const helios = (n: number) => `Гелиос (58mm • f/2) (${photosText(n)})`;
const zenitar = (n: number) => `Зенитар (16mm • f/2.8) (${photosText(n)})`;
const noLens = (n: number) => `No lens (${photosText(n)})`;

interface Row {
  name: string;
  /** A photo that was not in the first roll, chosen with it. */
  extra?: string;
  /** The photos left out when the roll is chosen again. */
  without?: string[];
  /** The roll chosen again is arranged by name from Z to A. */
  zToA?: boolean;
  /** The roll chosen again, in the order the wizard then has it. */
  roll: string[];
  /** The lens each photo of `roll` is expected to carry, by its name, or null for none. */
  lenses: (string | null)[];
  /** The per-frame page's count, "n/m". */
  count: string;
  /** Review's lens lines, which add up to the roll. */
  review: string[];
}

const [A, B, C, D] = FIRST_ROLL;
const ROWS: Row[] = [
  {
    name: "a photo added before the assigned frames",
    extra: "05 新しい.jpg",
    roll: ["05 新しい.jpg", A, B, C, D],
    lenses: [null, HELIOS, HELIOS, null, ZENITAR],
    count: "3/5",
    review: [helios(2), zenitar(1), noLens(2)],
  },
  {
    name: "a photo added among the assigned frames",
    extra: "15 новый.jpg",
    roll: [A, "15 новый.jpg", B, C, D],
    lenses: [HELIOS, null, HELIOS, null, ZENITAR],
    count: "3/5",
    review: [helios(2), zenitar(1), noLens(2)],
  },
  {
    name: "a photo added after the assigned frames",
    extra: "45 źdźbło.jpg",
    roll: [A, B, C, D, "45 źdźbło.jpg"],
    lenses: [HELIOS, HELIOS, null, ZENITAR, null],
    count: "3/5",
    review: [helios(2), zenitar(1), noLens(2)],
  },
  {
    name: "one assigned photo removed",
    without: [B],
    roll: [A, C, D],
    lenses: [HELIOS, null, ZENITAR],
    count: "2/3",
    review: [helios(1), zenitar(1), noLens(1)],
  },
  {
    name: "the same photos in another order",
    zToA: true,
    roll: [D, C, B, A],
    lenses: [ZENITAR, null, HELIOS, HELIOS],
    count: "3/4",
    review: [helios(2), zenitar(1), noLens(1)],
  },
  {
    name: "the same roll chosen again",
    roll: [A, B, C, D],
    lenses: [HELIOS, HELIOS, null, ZENITAR],
    count: "3/4",
    review: [helios(2), zenitar(1), noLens(1)],
  },
];

describe("lenses given frame by frame, then the roll changed", () => {
  it.each(ROWS)("$name: each photo keeps its own lens", async (row) => {
    const server = await startTestServer();
    const photos = makePhotos(server, [...FIRST_ROLL, ...(row.extra ? [row.extra] : [])]);
    const { page, context } = await openPage(browser, server);
    onTestFinished(() => context.close());
    await page.locator("#photo-selection-step").waitFor();

    // The first roll: two lenses given frame by frame, handed on to the destination step.
    await toLenses(
      page,
      server,
      FIRST_ROLL.map((name) => photos[name]),
      true,
    );
    await page.click("#lenses-mode-multiple-button");
    await page.locator("#filmstrip-page-root").waitFor();
    await addRollPrime(page, "Гелиос", "58", "2", HELIOS);
    await frame(page, 0).click();
    await frame(page, 1).click();
    await addRollPrime(page, "Зенитар", "16", "2.8", ZENITAR);
    await frame(page, 3).click();
    await eventually("three frames given", async () => (await header(page).innerText()).endsWith("3/4 assigned"));
    await page.getByRole("button", { name: "Continue →" }).click();
    await page.locator("#destination-settings-root").waitFor();

    // Back to the photo step, which shows no photos, and the changed roll chosen.
    await page.click("#destination-back-button");
    await page.locator("#filmstrip-page-root").waitFor();
    await page.click(".filmstrip-bottom__back");
    await page.click(".lenses-step__back");
    await page.click("#camera-back-button");
    await page.click("#film-back-button");
    await page.click("#method-back-button");
    await page.locator("#photo-selection-step").waitFor();
    expect(await page.locator("#photo-selection-count").count()).toBe(0);
    const chosen = [...FIRST_ROLL, ...(row.extra ? [row.extra] : [])].filter((name) => !row.without?.includes(name));
    await toLenses(
      page,
      server,
      chosen.map((name) => photos[name]),
      false,
      row.zToA,
    );

    // The per-frame page opens with each photo's own lens.
    await page.locator("#filmstrip-page-root").waitFor();
    expect(await header(page).innerText()).toMatch(new RegExp(` • ${row.count} assigned$`));
    for (const [index, lens] of row.lenses.entries()) {
      const text = await frame(page, index).innerText();
      if (lens) expect(text).toContain(lens.split(" ")[0]);
      else expect(text).not.toMatch(/Гелиос|Зенитар/);
    }
    expect(await notice(page).count()).toBe(0);
    if (row.extra === "15 новый.jpg") {
      await page.mouse.move(0, 0);
      await page.locator(".preview-progress--done").waitFor();
      await screenshots(page, "lens-roll-filmstrip");
    }
    await page.getByRole("button", { name: "Continue →" }).click();

    // Review counts the roll as it is now, the lines adding up to its photos.
    await page.locator("#destination-settings-root").waitFor();
    await page.getByRole("button", { name: "Custom Date" }).click();
    await page.fill("#rodivudivu-custom-date-input", "2025-10-17");
    await page.locator("#rodivudivu-use-existing input").check();
    await page.getByRole("button", { name: "Continue to Review →" }).click();
    await page.locator("#review-step-root").waitFor();
    expect(await reviewLensLines(page)).toEqual(row.review);
    const counted = row.review.map((line) => Number(/\((\d+) photos?\)$/.exec(line)![1]));
    expect(counted.reduce((a, b) => a + b, 0)).toBe(row.roll.length);
    if (row.extra === "15 новый.jpg") {
      // The lens card in view once the cards have come in.
      await page
        .locator("#review-summary-cards")
        .evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
      for (const size of SCREENSHOT_SIZES) {
        await page.setViewportSize(size);
        await page.locator("#review-summary-lenses").evaluate((el) => el.scrollIntoView({ block: "end" }));
        await page.screenshot({ path: join(SCREENSHOT_DIR, `lens-roll-review-${size.width}x${size.height}.png`) });
      }
    }

    // What lands in each photo is its own lens, by its name.
    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    await page.locator("#review-success-container").waitFor({ timeout: 30_000 });
    const tags = readTags(row.roll.map((name) => photos[name]));
    expect(Object.fromEntries(row.roll.map((name, i) => [name, tags[i]["ExifIFD:LensModel"] ?? null]))).toEqual(
      Object.fromEntries(row.roll.map((name, i) => [name, row.lenses[i]])),
    );
  });
});

describe("the lenses step handed assignments it cannot place", () => {
  it("starts the per-frame page without them and says so; a record for this roll opens as it was", async () => {
    const server = await startTestServer();
    const photos = makePhotos(server, FIRST_ROLL);
    const roll = FIRST_ROLL.map((name) => photos[name]);
    const lens = {
      name: HELIOS,
      lens_name: HELIOS,
      manufacturer: "Гелиос",
      model: "",
      focalMin: "58",
      apertureMax: "2",
      lensSerial: "",
      icon: "lenses/lens-prime.svg",
    };
    const records = {
      photos: roll,
      filmData: { manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm", film_stock_type: "" },
      cameraData: { manufacturer: "Zenit", model: "E", serial: "", camera_type: "35mm", supported_frame_sizes: [] },
    };
    const open = async (initialData: object) => {
      const context = await browser.newContext({
        locale: "en-US",
        timezoneId: "UTC",
        viewport: { width: 1280, height: 860 },
      });
      onTestFinished(() => context.close());
      const address = await routeStepPage(context, server, "lens-roll", pageDir, { ...records, initialData });
      const page = await context.newPage();
      await page.goto(address);
      await page.locator("#filmstrip-page-root").waitFor();
      return page;
    };

    // Frame numbers that name no roll: which photo had the lens cannot be told.
    const untold = await open({ mode: "multiple", availableLenses: [lens], lensAssignments: { 1: lens, 2: lens } });
    expect(await header(untold).innerText()).toMatch(/ • 0\/4 assigned$/);
    expect(await notice(untold).innerText()).toBe(
      "The lenses given before could not be matched to these photos: every frame starts without a lens.",
    );
    await untold.locator(".preview-progress--done").waitFor();
    await screenshots(untold, "lens-roll-filmstrip-notice");
    // The roll's lenses stay, to be given again; the record handed on names this roll.
    await untold.locator("#filmstrip-lens-list .filmstrip-lens-card", { hasText: HELIOS }).click();
    await frame(untold, 0).click();
    await eventually("one frame given", async () => (await header(untold).innerText()).endsWith("1/4 assigned"));
    await untold.getByRole("button", { name: "Continue →" }).click();
    const handed = JSON.parse(await untold.locator("#handed-over").innerText());
    expect(Object.keys(handed.lensAssignments)).toEqual(["0"]);
    expect(handed.assignmentsRoll).toEqual(roll);

    // The record that names its roll opens with its frames, and nothing is said.
    const told = await open({ ...handed, lensAssignments: { 0: lens, 3: lens } });
    expect(await header(told).innerText()).toMatch(/ • 2\/4 assigned$/);
    expect(await notice(told).count()).toBe(0);
  });
});
