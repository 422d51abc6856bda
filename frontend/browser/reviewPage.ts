// The review step alone on a page of its own under a test server's address, with the records
// of a roll as the wizard hands them over, and the tags read back from its photos; for the
// review step's browser tests and benchmark.
import { execFileSync } from "node:child_process";
import type { Browser, BrowserContext, Page } from "playwright-core";
import type { Server } from "./harness";
import { buildStepPage, routeStepPage, stepEntry } from "./stepPage";

const ENTRY = stepEntry(
  { ReviewStep: "review/ReviewStep" },
  `
function Harness() {
  const [left, setLeft] = useState(null);
  if (left) return h("div", { id: "left-step" }, left);
  return h(ReviewStep, {
    ...roll,
    onBack: () => setLeft("back"),
    onComplete: () => setLeft("finished"),
    transitionDirection: "forward",
    animateBottomNav: false,
  });
}
`,
  '{ id: "app-main-content" }',
);

/** Builds the page once; its folder. */
export function buildReviewPage(): Promise<string> {
  return buildStepPage("review", ENTRY);
}

export interface PageOptions {
  /** The page's clock stands still at this time. */
  fixedTime?: Date;
  viewport?: { width: number; height: number };
}

/** A fresh context (its own storage, nothing beyond 127.0.0.1) showing the step for `roll`. */
export async function openReviewStep(
  browser: Browser,
  server: Server,
  pageDir: string,
  roll: object,
  options: PageOptions = {},
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({
    locale: "en-GB",
    timezoneId: "UTC",
    viewport: options.viewport ?? { width: 1280, height: 860 },
  });
  const address = await routeStepPage(context, server, "review", pageDir, roll);
  const page = await context.newPage();
  if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
  await page.goto(address);
  await page.locator("#review-step-root").waitFor();
  return { context, page };
}

export type Tags = Record<string, string | number | undefined>;

/** The tags of `paths` as `exiftool -j -G1` reads them: numbers as numbers (`-n`) unless `printed`. */
export function readTags(paths: string[], { printed = false } = {}): Tags[] {
  const args = ["-j", "-G1", ...(printed ? [] : ["-n"]), ...paths];
  return JSON.parse(execFileSync("exiftool", args, { encoding: "utf8" })) as Tags[];
}

/** Each photo's original time, of tags read as `readTags` does. */
export const originalTimes = (tags: Tags[]) => tags.map((t) => t["ExifIFD:DateTimeOriginal"]);
