// The photo step's lightbox, as the tests wait for it.
import type { Page } from "playwright-core";

/** Waits until the lightbox's full-size image has loaded and has pixels to show. */
export async function lightboxImageLoaded(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const img = document.querySelector<HTMLImageElement>(".photo-selection-lightbox__image");
    return !!img && img.complete && img.naturalWidth > 0;
  });
}
