// The browser of the loopback benchmarks. The browser tests keep a page on this machine by
// intercepting its requests (Playwright's routes), which holds every request, each call to the
// back end included, for a round trip to the test process: about 9 ms a call here, which no
// user meets and which would be charged to the page. A benchmark's browser resolves no host but
// 127.0.0.1 instead, and a page it measures drops its routes once it has loaded.
import { chromium, type Browser, type Page } from "playwright-core";
import { CHROMIUM, CHROMIUM_ARGS } from "../browser/chromium";
import type { TempHome } from "../browser/harness";

const ONLY_THIS_MACHINE = "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1";

export function launchBenchBrowser(home: TempHome): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    env: { ...home.env },
    args: [...CHROMIUM_ARGS, ONLY_THIS_MACHINE],
  });
}

/** Once `page` has its files and fonts, its requests go straight to the back end. */
export async function callDirectly(page: Page): Promise<void> {
  await page.evaluate(() => document.fonts.ready);
  await page.context().unrouteAll();
}
