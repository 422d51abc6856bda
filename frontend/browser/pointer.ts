// Pointer moves as a hand makes them, for the drag-and-drop and hover tests, and the wait for
// an element to come to rest before the pointer goes to it.
import type { Locator, Page } from "playwright-core";

/** The middle of an element on the page. */
export const center = async (target: Locator) => {
  const box = (await target.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

/** A drag as a hand makes it: press, a few small steps past the 8 px threshold, then on;
 * `before` looks at the page while the pointer is still held over the target. It ends once the
 * drop is over: the drag sensor swallows every click for 50 ms after a drop (its own timer),
 * and a page timer of the same length set after the drop fires after that one, however late a
 * busy machine runs them, so a click the test makes next is never taken for the drop's. */
export async function drag(page: Page, from: Locator, to: { x: number; y: number }, before?: () => Promise<void>) {
  const start = await center(from);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x + 12, start.y + 4, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await before?.();
  await page.mouse.up();
  await page.evaluate(() => new Promise((done) => setTimeout(done, 50)));
}

/** Waits until `locator` keeps the same box for two looks (an entry animation or a scroll has
 * ended), looking at most `looks` times, 100 ms apart. */
export async function settled(page: Page, locator: Locator, looks = 50): Promise<void> {
  let last = "";
  for (let i = 0; i < looks; i++) {
    const box = JSON.stringify(await locator.boundingBox());
    if (box === last) return;
    last = box;
    await page.waitForTimeout(100);
  }
}
