// The lenses step in Chromium against the real back end. The steps before it are walked
// elsewhere; here the step is mounted alone, on a page of its own under the server's address,
// with the film and camera records of a roll, and used as a user would: a stored prime loaded
// from My Lenses and a typed zoom saved as a preset (checked in the preset files), both in the
// record handed over; the back end's refusal of a preset without focal length; and the
// per-frame page on a roll of real tiny JPEGs: roll lenses from My Lenses and from the form,
// frames assigned by clicks, filters, Clear All through the native question, the stored
// assignments, and roll lens presets saved and updated in their files.
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import {
  eventually,
  invokeCli,
  makeTempHome,
  openPage,
  screenshots,
  startTestServer,
  type Server,
  type TempHome,
} from "./harness";
import { buildStepPage, routeStepPage, stepEntry, stepPageForFile } from "./stepPage";
import { toFilmStep } from "./roads";
import { makeRoll } from "./photoFiles";
import { presetsDir, saveLens } from "./homeFiles";

// The wizard around the step: a hand-over shows the record, and "Return" brings the step back
// with it, as going back from the destination step does.
const ENTRY = stepEntry(
  { LensesStep: "lenses/LensesStep" },
  `
function Harness() {
  const [record, setRecord] = useState(null);
  const [shown, setShown] = useState(true);
  if (!shown) {
    return h("div", { id: "harness-next-step" },
      h("pre", { id: "handed-over" }, JSON.stringify(record)),
      h("button", { id: "harness-return", onClick: () => setShown(true) }, "Return"));
  }
  return h(LensesStep, {
    ...roll,
    method: "manual",
    initialData: record,
    onBack: () => {},
    onComplete: (lensData) => {
      setRecord(lensData);
      setShown(false);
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
stepPageForFile(
  () => buildStepPage("lenses", ENTRY),
  (b, dir) => ([browser, pageDir] = [b, dir]),
);

const ROLL_RECORDS = {
  filmData: { manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm", film_stock_type: "" },
  cameraData: { manufacturer: "Nikon", model: "F3", serial: "", camera_type: "35mm", supported_frame_sizes: [] },
};

/** A page with its own storage showing the lenses step for `photos`; `before` runs in the
 * page before the step is shown. */
async function openStep(srv: Server, photos: string[], before?: () => void): Promise<Page> {
  const context = await browser.newContext({
    locale: "en-US",
    timezoneId: "UTC",
    viewport: { width: 1280, height: 860 },
  });
  const address = await routeStepPage(context, srv, "lenses", pageDir, { photos, ...ROLL_RECORDS });
  if (before) await context.addInitScript(before);
  const page = await context.newPage();
  await page.goto(address);
  await page.locator("#lenses-step-root").waitFor();
  return page;
}

const lensFiles = (home: TempHome) => {
  try {
    return readdirSync(presetsDir(home))
      .filter((f) => f.startsWith("lens_"))
      .sort();
  } catch {
    return [];
  }
};

/** Real gray JPEGs of the given sizes in the home's "roll" folder. */
const makeGrayRoll = (home: TempHome, sizes: string[]) => makeRoll(home, sizes, "xc:gray");

const handedOver = async (page: Page) => JSON.parse(await page.locator("#handed-over").innerText());

const field = (page: Page, label: string) => page.locator("#lenses-single-mode-container").getByLabel(label);

/** Continue, then back into the step: returns the record handed over. */
async function handOverAndReturn(page: Page): Promise<Record<string, unknown>> {
  await page.click(".lenses-step__continue");
  const record = await handedOver(page);
  await page.click("#harness-return");
  await page.locator("#lenses-step-root").waitFor();
  return record;
}

describe("the lenses step", () => {
  it("loads a stored prime from My Lenses and hands it on without the maker in its model", async () => {
    const home = makeTempHome();
    await saveLens(home, {
      name: "Sigma Art 85",
      lens_name: "Sigma Art 85mm",
      manufacturer: "Sigma",
      model: "Sigma Art",
      focal_min: "85",
      aperture_max: "1.4",
      lens_serial: "51620342",
    });
    await saveLens(home, {
      name: "Canon 70-200",
      lens_name: "Canon 70-200mm",
      manufacturer: "Canon",
      model: "EF",
      focal_min: "70",
      focal_max: "200",
      aperture_max: "4",
    });
    const server = await startTestServer(home);
    // Stale per-frame work that a single lens must clear.
    const page = await openStep(server, ["/roll/frame 01.jpg", "/roll/frame 02.jpg"], () =>
      window.localStorage.setItem("filmstrip-lens-assignments", '{"0":{"name":"Old"}}'),
    );

    await page.locator("#lenses-mode-selection").getByText("Lens Assignment Mode").waitFor();
    expect(await page.locator("#lenses-mode-single-button").innerText()).toContain("Use one lens for all 2 frames");
    expect(await page.locator(".lenses-step__continue").innerText()).toBe("Continue Without Lens Data →");
    await screenshots(page, "lenses-mode-choice");

    await page.click("#lenses-mode-single-button");
    const cards = page.locator("#lens-preset-grid .lens-sidebar-card");
    await eventually("the stored lenses", async () => (await cards.count()) === 2);
    expect(await page.locator("#lens-type-filter-container .filter-chip").allInnerTexts()).toEqual(["Prime", "Zoom"]);
    expect(await page.locator("#focal-length-filter-container .filter-chip").allInnerTexts()).toEqual([
      "Standard (35-85mm)",
    ]);
    await page.locator("#lens-type-filter-container .filter-chip", { hasText: "Prime" }).click();
    await eventually("primes only", async () => (await cards.count()) === 1);
    expect(await cards.innerText()).toContain("85mm • ƒ/1.4 • Prime");

    expect(await page.locator(".lenses-step__continue").isDisabled()).toBe(true);
    await cards.first().click();
    expect(await field(page, "Manufacturer *").inputValue()).toBe("Sigma");
    expect(await field(page, "Min Focal Length (mm) *").inputValue()).toBe("85");
    expect(await page.locator("#lens-type-toggle .is-current").innerText()).toBe("Prime");
    expect(await page.locator("#lens-preset-management").count()).toBe(0);
    expect(await page.locator(".lenses-step__continue").innerText()).toBe("Apply to All 2 Frames →");
    await screenshots(page, "lenses-single-panel");

    const record = await handOverAndReturn(page);
    // The stored maker is taken off the model, and a prime's range is its one focal length.
    expect(record).toEqual({
      mode: "single",
      singleLens: {
        name: "Sigma Art 85mm ƒ/1.4",
        lensName: "Sigma Art 85mm",
        manufacturer: "Sigma",
        model: "Art",
        focalMin: "85",
        focalMax: "85",
        focalLength: "85",
        focalLengthMin: "85",
        focalLengthMax: "85",
        apertureMax: "1.4",
        apertureMin: "1.4",
        maxAperture: "1.4",
        lensSerial: "51620342",
        presetName: "Sigma Art 85mm ƒ/1.4",
      },
      availableLenses: [],
      lensAssignments: {},
    });
    expect(await field(page, "Model (Optional)").inputValue()).toBe("Art");
    expect(await field(page, "Max Focal Length (mm)").inputValue()).toBe("85");
    expect(await field(page, "Min Aperture (f/) at longest focal length").inputValue()).toBe("1.4");
    expect(await field(page, "Serial (optional)").inputValue()).toBe("51620342");
    expect(await page.evaluate(() => window.localStorage.getItem("filmstrip-lens-assignments"))).toBeNull();
  });

  it("saves a typed zoom as a preset under its composed name and hands the zoom on", async () => {
    const server = await startTestServer();
    const home = server.home;
    const page = await openStep(server, ["/roll/a.jpg"]);
    await page.click("#lenses-mode-single-button");
    await page.locator("#lens-sidebar-empty-state").getByText("No saved lenses").waitFor();

    await field(page, "Manufacturer *").fill("Sigma");
    await field(page, "Model (Optional)").fill("Art");
    await page.getByLabel("Zoom lens").check();
    await field(page, "Min Focal Length (mm) *").fill("24");
    // A letter or a second point makes no number: the text stays as typed and the field says
    // why, and the lens cannot go on until it is one.
    await field(page, "Min Focal Length (mm) *").press("a");
    await field(page, "Min Focal Length (mm) *").press(".");
    await field(page, "Min Focal Length (mm) *").press(".");
    expect(await field(page, "Min Focal Length (mm) *").inputValue()).toBe("24a..");
    expect(await page.locator("#lens-form-focalMin-error").innerText()).toBe(
      "Expected a decimal number of millimetres from 1/4294967295 to 4294967295",
    );
    await screenshots(page, "lenses-single-number-refused");
    await field(page, "Min Focal Length (mm) *").fill("24");
    expect(await page.locator("#lens-form-focalMin-error").count()).toBe(0);
    await field(page, "Max Focal Length (mm)").fill("70");
    await field(page, "Max Aperture (f/) *").fill("2.8");
    await field(page, "Min Aperture (f/) at longest focal length").fill("4");

    const name = page.locator("#lens-preset-name-input");
    expect(await name.inputValue()).toBe("Sigma Art 24-70mm ƒ/2.8-4");
    await page.locator("#lens-preset-management").getByRole("button", { name: "Save Lens" }).click();
    await eventually("the preset file", () => lensFiles(home).length === 1);
    const text = readFileSync(join(presetsDir(home), lensFiles(home)[0]), "utf8");
    expect(text).toContain("Preset Name: Sigma Art 24-70mm ƒ/2.8-4");
    expect(text).toContain("Focal Length Max: 70");
    expect(text).toContain("Aperture Min: 4");
    await page.locator("#lens-preset-grid .lens-sidebar-card.is-selected").waitFor();

    const record = await handOverAndReturn(page);
    // "Save Lens" empties the lens name: the lens goes on under the name it was saved with.
    expect(record.singleLens).not.toHaveProperty("presetName");
    expect(record.singleLens).toMatchObject({
      name: "Sigma Art 24-70mm ƒ/2.8-4",
      lensName: "Sigma Art 24-70mm ƒ/2.8-4",
      model: "Art",
      focalMin: "24",
      focalMax: "70",
      focalLengthMax: "70",
      apertureMax: "2.8",
      apertureMin: "4",
    });
    expect(await page.locator("#lens-type-toggle .is-current").innerText()).toBe("Zoom");
    expect(await field(page, "Max Focal Length (mm)").inputValue()).toBe("70");
    expect(await field(page, "Min Aperture (f/) at longest focal length").inputValue()).toBe("4");
    // Continue saves only in naming mode: still the one preset.
    expect(lensFiles(home)).toHaveLength(1);
  });

  it("shows the back end's refusal of a preset saved without focal length or aperture", async () => {
    const server = await startTestServer();
    const page = await openStep(server, ["/roll/a.jpg"]);
    await page.click("#lenses-mode-single-button");
    await field(page, "Manufacturer *").fill("Sigma");
    await page.locator("#lens-preset-management").getByRole("button", { name: "Save Lens" }).click();
    const alert = page.getByRole("dialog", { name: "Error" });
    await alert.waitFor();
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to save lens preset: .*focal_min/);
    await alert.getByRole("button", { name: "OK" }).click();
    expect(lensFiles(server.home)).toHaveLength(0);
    // Nothing listed or lit as saved; the save box stays, so the lens can be completed and saved.
    expect(await page.locator("#lens-preset-grid .lens-sidebar-card").count()).toBe(0);
    const save = page.locator("#lens-preset-management").getByRole("button", { name: "Save Lens" });
    await field(page, "Min Focal Length (mm) *").fill("85");
    await field(page, "Max Aperture (f/) *").fill("1.4");
    await save.click();
    await page.locator("#lens-preset-grid .lens-sidebar-card.is-selected").waitFor();
    await expect.poll(() => lensFiles(server.home)).toHaveLength(1);
  });

  it("goes on without lens data, and a return shows the mode choice again", async () => {
    const server = await startTestServer();
    const page = await openStep(server, ["/roll/a.jpg", "/roll/b.jpg", "/roll/c.jpg"]);
    await page.click(".lenses-step__continue");
    expect(await handedOver(page)).toEqual({ mode: "none", availableLenses: [], lensAssignments: {} });
    await page.click("#harness-return");
    await page.locator("#lenses-mode-selection").waitFor();
  });
});

/** The lenses step for `photos`, then a lens per frame. */
async function openFilmstrip(srv: Server, photos: string[], before?: () => void): Promise<Page> {
  const page = await openStep(srv, photos, before);
  await page.click("#lenses-mode-multiple-button");
  await page.locator("#filmstrip-page-root").waitFor();
  return page;
}

const frame = (page: Page, index: number) => page.locator(`#filmstrip-grid-scrollable [data-frame-index="${index}"]`);
const header = (page: Page) => page.locator("#filmstrip-frame-selector-header .filmstrip-header__line");
const rollLens = (page: Page, name: string) =>
  page.locator("#filmstrip-lens-list .filmstrip-lens-card", { hasText: name });
/** Selects a roll lens (a click on the selected one would deselect it). */
async function selectRollLens(page: Page, name: string): Promise<void> {
  const card = rollLens(page, name);
  if (!(await card.getAttribute("class"))?.includes("is-selected")) await card.click();
  await page.locator("#filmstrip-lens-list .filmstrip-lens-card.is-selected", { hasText: name }).waitFor();
}
const storedAssignments = (page: Page) =>
  page.evaluate(
    () =>
      JSON.parse(window.localStorage.getItem("filmstrip-lens-assignments") ?? "null") as Record<
        string,
        { name: string }
      > | null,
  );
const formField = (page: Page, label: string) =>
  page.locator("#filmstrip-add-lens-form").getByLabel(label, { exact: true });

/** Opens the form for a new roll lens and types a prime into it. */
async function typeRollPrime(page: Page, manufacturer: string, focal: string, aperture: string) {
  await page.locator("#filmstrip-add-lens-button").click();
  await formField(page, "Manufacturer").fill(manufacturer);
  await formField(page, "Focal length").fill(focal);
  await formField(page, "Widest aperture").fill(aperture);
}

describe("the per-frame lens page", () => {
  it("assigns lenses to real frames by clicks, filters them and clears them through the native question", async () => {
    const home = makeTempHome();
    const photos = makeGrayRoll(home, ["60x40", "40x60", "90x30"]);
    await saveLens(home, {
      name: "Nikkor 50",
      lens_name: "Nikon Nikkor 50mm f/1.8",
      manufacturer: "Nikon",
      model: "Nikkor",
      focal_min: "50",
      aperture_max: "1.8",
    });
    const server = await startTestServer(home);
    const page = await openFilmstrip(server, photos);

    expect(await header(page).innerText()).toMatch(/^Kodak Portra • 400 ISO • .+ • 0\/3 assigned$/);
    // Previews from the back end's cache, laid out as strips once their sizes are known.
    await eventually("three previews", async () => (await page.locator(".filmstrip-frame__image").count()) === 3);
    const src = await page.locator(".filmstrip-frame__image").first().getAttribute("src");
    expect(src).toContain("preview");
    await page.locator(".preview-progress--done").waitFor();
    expect(await page.locator(".filmstrip-strip").count()).toBeGreaterThan(0);

    // A lens from My Lenses, and one typed into the form.
    await page.getByRole("button", { name: "My Lenses" }).click();
    await page
      .locator("#filmstrip-drawer-preset-list .filmstrip-drawer__card", { hasText: "Nikon Nikkor 50mm f/1.8" })
      .click();
    await page.locator("#filmstrip-drawer-preset-list").getByText("✓ All lenses in use").waitFor();
    await screenshots(page, "filmstrip-drawer");
    await page.click("#filmstrip-drawer-expand-tab");
    await screenshots(page, "filmstrip-drawer-expanded");
    await page.click("#filmstrip-drawer-expand-tab");
    await page.locator("#filmstrip-add-lens-button").click();
    expect(await page.locator("#filmstrip-lens-drawer.is-open").count()).toBe(0);
    await formField(page, "Manufacturer").fill("Canon");
    await formField(page, "Focal length").fill("28");
    await formField(page, "Widest aperture").fill("2.8");
    await screenshots(page, "filmstrip-lens-form");
    await page.locator("#filmstrip-add-update-lens-submit").click();
    await rollLens(page, "Canon 28mm f/2.8").waitFor();
    expect(await rollLens(page, "Canon 28mm f/2.8").getAttribute("class")).toContain("is-selected");

    // Canon on frames 1 and 2; then Nikon replaces it on frame 2, and a second click frees it.
    await frame(page, 0).click();
    await frame(page, 1).click();
    await eventually("two assigned", async () => (await header(page).innerText()).endsWith("2/3 assigned"));
    await selectRollLens(page, "Nikon Nikkor 50mm f/1.8");
    await frame(page, 1).click();
    expect(await frame(page, 1).innerText()).toContain("Nikon Nikkor");
    await frame(page, 1).click();
    await eventually("frame 2 freed", async () => (await header(page).innerText()).endsWith("1/3 assigned"));
    // A double-click always ends without a lens.
    await frame(page, 2).dblclick();
    expect(await header(page).innerText()).toMatch(/1\/3 assigned$/);
    await frame(page, 2).click();
    expect((await storedAssignments(page))?.["2"]?.name).toBe("Nikon Nikkor 50mm f/1.8");
    expect(Object.keys((await storedAssignments(page)) ?? {})).toEqual(["0", "2"]);
    await page.mouse.move(0, 0);
    await page.locator("#filmstrip-grid-scrollable").evaluate((area) => area.scrollTo(0, 0));
    await screenshots(page, "filmstrip-page");

    // Only the frames without a lens; turning off the other filter turns both on.
    await page.getByTitle("Show frames with lenses assigned").click();
    await eventually("one frame shown", async () => (await page.locator("[data-frame-index]").count()) === 1);
    await page.getByTitle("Show frames without lenses assigned").click();
    await eventually("all frames shown", async () => (await page.locator("[data-frame-index]").count()) === 3);

    // The lightbox on the hovered frame.
    await frame(page, 0).hover();
    await page.keyboard.press("Space");
    await page.locator("#filmstrip-lightbox-modal").getByText("Frame 01").waitFor();
    await page.keyboard.press("Escape");
    expect(await page.locator("#filmstrip-lightbox-modal").count()).toBe(0);

    await server.hook("dialog-answers", [true]);
    await page.getByRole("button", { name: "Clear All" }).click();
    await eventually("nothing assigned", async () => (await header(page).innerText()).endsWith("0/3 assigned"));
    const asks =
      await server.record<{ op: string; args: { message: string; title: string; kind: string } }[]>("dialogs");
    expect(asks.filter((d) => d.op === "dialog_ask").map((d) => d.args)).toEqual([
      expect.objectContaining({
        message: "Remove lens assignments from all 2 frames?",
        title: "Clear All Assignments",
        kind: "warning",
      }),
    ]);
    expect(await storedAssignments(page)).toEqual({});
    expect(await page.getByRole("button", { name: "Clear All" }).isDisabled()).toBe(true);

    // Continue hands the roll's lenses and the frames' lenses on; back in the step, the page
    // opens again with them.
    await frame(page, 0).click();
    await page.getByRole("button", { name: "Continue →" }).click();
    const record = await handedOver(page);
    expect(record.mode).toBe("multiple");
    expect(record.availableLenses.map((l: { name: string }) => l.name)).toEqual([
      "Nikon Nikkor 50mm f/1.8",
      "Canon 28mm f/2.8",
    ]);
    expect(record.availableLenses[0].id).toMatch(/lens_Nikkor_50\.txt$/);
    expect(Object.keys(record.lensAssignments)).toEqual(["0"]);
    expect(record.lensAssignments["0"]).toEqual(record.availableLenses[0]);
    expect("singleLens" in record).toBe(false);
    await page.click("#harness-return");
    await page.locator("#filmstrip-page-root").waitFor();
    await eventually("the kept assignment", async () => (await header(page).innerText()).endsWith("1/3 assigned"));
  });

  it("keeps the assignments in storage: adopted at once, recovered by the poll, never revived for a removed lens", async () => {
    const home = makeTempHome();
    const photos = makeGrayRoll(home, ["60x40", "60x40"]);
    const server = await startTestServer(home);
    // Work of an earlier visit, to a lens that the new roll does not have.
    const page = await openFilmstrip(server, photos, () => {
      if (!window.sessionStorage.getItem("seeded")) {
        window.sessionStorage.setItem("seeded", "yes");
        window.localStorage.setItem("filmstrip-lens-assignments", '{"0":{"name":"Gone"}}');
      }
    });
    await page.waitForTimeout(700);
    expect(await header(page).innerText()).toMatch(/0\/2 assigned$/);
    expect(await storedAssignments(page)).toEqual({});

    await typeRollPrime(page, "Pentax", "50", "1.4");
    await page.locator("#filmstrip-add-update-lens-submit").click();
    await frame(page, 0).click();
    await frame(page, 1).click();
    await eventually("two assigned", async () => (await header(page).innerText()).endsWith("2/2 assigned"));

    // A stored map that differs replaces what is shown within the poll's half second.
    const lens = (await storedAssignments(page))!["0"];
    await page.evaluate(
      (stored) => window.localStorage.setItem("filmstrip-lens-assignments", JSON.stringify({ 1: stored })),
      lens,
    );
    await eventually(
      "the stored map taken",
      async () => (await header(page).innerText()).endsWith("1/2 assigned"),
      3000,
    );

    // Removing the lens frees its frames for good.
    await rollLens(page, "Pentax 50mm f/1.4").dblclick();
    await page.waitForTimeout(700);
    expect(await header(page).innerText()).toMatch(/0\/2 assigned$/);
    expect(await storedAssignments(page)).toEqual({});
  });

  it("saves a typed roll lens as a preset, and an edited one updates that preset file", async () => {
    const home = makeTempHome();
    const photos = makeGrayRoll(home, ["60x40"]);
    const server = await startTestServer(home);
    const page = await openFilmstrip(server, photos);

    await page.locator("#filmstrip-add-lens-button").click();
    await page.locator("#filmstrip-lens-type-toggle").getByLabel("Zoom lens").check();
    await formField(page, "Manufacturer").fill("Nikon");
    await formField(page, "Model").fill("Nikon-Zoom-Nikkor");
    await formField(page, "Focal length").fill("35");
    await formField(page, "Longest focal length").fill("70");
    await formField(page, "Widest aperture").fill("3.5");
    await formField(page, "Aperture at the long end").fill("4.5");
    expect(await page.locator("#filmstrip-preset-name-input").inputValue()).toBe("Nikon Zoom-Nikkor 35-70mm f/3.5-4.5");
    await page.locator("#filmstrip-preset-save-option").getByRole("button", { name: "Save Lens" }).click();
    await rollLens(page, "Nikon Zoom-Nikkor 35-70mm f/3.5-4.5").waitFor();
    await eventually("the preset file", () => lensFiles(home).length === 1);
    const [file] = lensFiles(home);
    expect(readFileSync(join(presetsDir(home), file), "utf8")).toContain("Focal Length Max: 70");

    // Its icon chosen by hand, then its serial edited and the preset updated.
    await rollLens(page, "Nikon Zoom-Nikkor").locator(".filmstrip-lens-card__icon").click();
    await page.getByRole("dialog", { name: "Select Lens Icon" }).getByRole("button", { name: "tlr.svg" }).click();
    await selectRollLens(page, "Nikon Zoom-Nikkor");
    await page.locator("#filmstrip-edit-lens-button").click();
    expect(await page.locator("#filmstrip-lens-type-toggle .is-current").innerText()).toBe("Zoom");
    expect(await formField(page, "Longest focal length").inputValue()).toBe("70");
    await formField(page, "Serial").fill("1234567");
    await page.locator("#filmstrip-preset-save-option").getByRole("button", { name: "Update Lens Preset" }).click();
    await eventually("the preset updated", () =>
      readFileSync(join(presetsDir(home), file), "utf8").includes("Lens Serial: 1234567"),
    );
    expect(lensFiles(home)).toEqual([file]);
    const stored = JSON.parse(await invokeCli(home, "load_lens_presets")) as { icon: string | null }[];
    expect(stored.map((p) => p.icon)).toEqual(["lenses/tlr.svg"]);

    await page.locator("#filmstrip-add-update-lens-submit").click();
    // The edited lens keeps the preset it came from: a second update rewrites the same file.
    await selectRollLens(page, "Nikon Zoom-Nikkor");
    await page.locator("#filmstrip-edit-lens-button").click();
    await formField(page, "Serial").fill("7654321");
    await page.locator("#filmstrip-preset-save-option").getByRole("button", { name: "Update Lens Preset" }).click();
    await eventually("the second update", () =>
      readFileSync(join(presetsDir(home), file), "utf8").includes("Lens Serial: 7654321"),
    );
    expect(lensFiles(home)).toEqual([file]);
  });

  it("takes a roll lens typed key by key while the previews arrive, each key in its own field", async () => {
    const home = makeTempHome();
    const photos = makeGrayRoll(
      home,
      Array.from({ length: 24 }, (_, i) => ["60x40", "40x60", "90x30"][i % 3]),
    );
    const server = await startTestServer(home);
    const page = await openFilmstrip(server, photos);
    await page.locator("#filmstrip-add-lens-button").click();
    // No pause between keys, with the pointer resting on a frame.
    await frame(page, 0).hover();
    await formField(page, "Manufacturer").focus();
    await page.keyboard.type("Canon");
    await page.keyboard.press("Tab");
    await page.keyboard.type("FD 50");
    await page.keyboard.press("Tab");
    await page.keyboard.type("50");
    expect(await formField(page, "Manufacturer").inputValue()).toBe("Canon");
    expect(await formField(page, "Model").inputValue()).toBe("FD 50");
    expect(await formField(page, "Focal length").inputValue()).toBe("50");
    // The space went into the model, not to the frame viewer.
    expect(await page.locator("#filmstrip-lightbox-modal").count()).toBe(0);
    await formField(page, "Widest aperture").click();
    await page.keyboard.type("1.8");
    await page.locator("#filmstrip-add-update-lens-submit").click();
    await rollLens(page, "Canon FD 50 50mm f/1.8").waitFor();
  });

  it("shows a failed preset save as an error, not as saved, and keeps the lens in its form for another try", async () => {
    const home = makeTempHome();
    const photos = makeGrayRoll(home, ["60x40"]);
    const server = await startTestServer(home);
    const page = await openFilmstrip(server, photos);
    // A file where the presets folder should be: every preset write fails.
    rmSync(presetsDir(home), { recursive: true, force: true });
    writeFileSync(presetsDir(home), "");

    await typeRollPrime(page, "Pentax", "50", "1.4");
    await page.locator("#filmstrip-preset-save-option").getByRole("button", { name: "Save Lens" }).click();
    const alert = page.getByRole("dialog", { name: "Error" });
    await alert.waitFor();
    expect(await alert.locator(".modal-message").innerText()).toMatch(/^Failed to save lens preset: \S/);
    await alert.getByRole("button", { name: "OK" }).click();
    // Nothing stored, nothing added: the form and its save area stay as typed.
    expect(await page.locator("#filmstrip-lens-list .filmstrip-lens-card").count()).toBe(0);
    expect(await formField(page, "Manufacturer").inputValue()).toBe("Pentax");
    const save = page.locator("#filmstrip-preset-save-option").getByRole("button", { name: "Save Lens" });
    await screenshots(page, "lenses-roll-failed-save");

    // With the folder back, the same press stores the lens and puts it on the roll.
    rmSync(presetsDir(home));
    mkdirSync(presetsDir(home));
    await save.click();
    await rollLens(page, "Pentax 50mm f/1.4").waitFor();
    expect(lensFiles(home)).toHaveLength(1);
  });
});

describe("the lenses step in the wizard", () => {
  it("is reached with the roll's film and camera, and comes back with its per-frame work", async () => {
    const home = makeTempHome();
    const photos = makeGrayRoll(home, ["60x40", "40x60"]);
    const server = await startTestServer(home);
    const { page } = await openPage(browser, server);
    await page.locator("#photo-selection-step").waitFor();
    await toFilmStep(page, server, photos);
    await page.fill("#film-manufacturer-input", "Ilford");
    await page.fill("#film-name-input", "HP5");
    await page.fill("#film-iso-input", "400");
    await page.locator(".film-format-option").first().click();
    await page.click("#film-continue-button");
    await page.fill("#camera-manufacturer-input", "Nikon");
    await page.fill("#camera-model-input", "F3");
    await page.click("#camera-continue-button");
    await page.locator("#lenses-step-root").waitFor();

    await page.click("#lenses-mode-multiple-button");
    await eventually("the film's label", async () =>
      /^Ilford HP5 • 400 ISO • .+ • 0\/2 assigned$/.test(await header(page).innerText()),
    );
    await typeRollPrime(page, "Nikon", "50", "1.4");
    await page.locator("#filmstrip-add-update-lens-submit").click();
    await frame(page, 1).click();
    await page.getByRole("button", { name: "Continue →" }).click();
    await page.locator("#destination-settings-root").waitFor();

    await page.click("#destination-back-button");
    await page.locator("#filmstrip-page-root").waitFor();
    await eventually("the kept assignment", async () => (await header(page).innerText()).endsWith("1/2 assigned"));
    await rollLens(page, "Nikon 50mm f/1.4").waitFor();
  });
});
