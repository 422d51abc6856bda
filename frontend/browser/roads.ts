// The roads the browser tests take through the page as a user does: photos chosen in the photo
// step's open dialog (answered through the test hooks), a film typed in, on to a later step,
// and into the settings and tools views.
import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";
import { existsSync } from "node:fs";
import { join } from "node:path";
import type { Server } from "./harness";
import { makeJpeg } from "./photoFiles";

/** Chooses `photos` in the photo step's open dialog; with `loaded` ("2 frames loaded"), waits
 * until the step says so. The step takes in only files that are there, so a path that names
 * no file ("/roll/frame 01.jpg", for a test that only walks the steps) is answered as a small
 * JPEG of that path inside the server's home. */
export async function choosePhotos(page: Page, server: Server, photos: string[], loaded?: string): Promise<void> {
  const chosen = photos.map((path) =>
    existsSync(path) ? path : makeJpeg(join(server.home.root, "chosen", path), "30x20", "xc:gray"),
  );
  await server.hook("dialog-answers", [chosen]);
  await page.click("#photo-selection-dropzone");
  if (loaded) await page.locator("#photo-selection-count").getByText(loaded).waitFor();
}

/** Chooses `photos` (as `choosePhotos`), goes on, and picks the manual method: the film step. */
export async function toFilmStep(page: Page, server: Server, photos: string[], loaded?: string): Promise<void> {
  await choosePhotos(page, server, photos, loaded);
  await page.click("#photo-selection-continue-button");
  await page.click("#method-button-manual");
}

/** A film as the user types it into the film step's form; `format` is the text of its format's
 * button ("35mm"). */
export interface TypedFilm {
  manufacturer: string;
  name: string;
  iso: string;
  format: string;
}

/** Types `film` into the film step's form, picks its format and continues. */
export async function continueWithTypedFilm(page: Page, film: TypedFilm): Promise<void> {
  const form = page.locator("#film-manual-entry-form");
  await form.getByLabel("Manufacturer", { exact: true }).fill(film.manufacturer);
  await form.getByLabel("Film Name", { exact: true }).fill(film.name);
  await form.getByLabel("ISO", { exact: true }).fill(film.iso);
  await page.locator(".film-format-option", { hasText: film.format }).click();
  await page.click("#film-continue-button");
}

/** Continues from a step with its button `label` to the step whose root is `next`, then goes
 * back from it until `back` shows. */
export async function continueAndBack(page: Page, label: string, next: string, back: string): Promise<void> {
  await page.getByRole("button", { name: label }).click();
  await page.locator(next).waitFor();
  await page
    .locator(next)
    .getByRole("button", { name: /^← Back/ })
    .click();
  await page.locator(back).waitFor();
}

/** Opens the settings view from the header; waits for `section` in it. */
export async function openSettings(page: Page, section = "#settings-view"): Promise<void> {
  await page.click("#app-settings-button");
  await page.locator(section).waitFor();
}

/** Opens the tools view on the tab named `tab`. */
export async function openTools(page: Page, tab: string): Promise<void> {
  await page.click("#progress-tools-button");
  await page.getByRole("tab", { name: tab }).click();
}

/** The alert titled `title` says `message`; it is then closed. */
export async function expectAlert(page: Page, title: string, message: string): Promise<void> {
  const alert = page.getByRole("dialog", { name: title });
  await alert.getByText(message, { exact: true }).waitFor();
  await alert.getByRole("button", { name: "OK" }).click();
  await alert.waitFor({ state: "detached" });
}

/** The question that shows, titled `title` and saying `message`; it is left open for the test
 * to answer. */
export async function expectQuestion(page: Page, title: string, message: string): Promise<Locator> {
  const question = page.locator(".modal-confirm");
  await question.waitFor();
  expect(await question.locator(".modal-title").innerText()).toBe(title);
  expect(await question.locator(".modal-message").innerText()).toBe(message);
  return question;
}
