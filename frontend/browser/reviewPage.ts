// The review step alone on a page of its own under a test server's address, with the records
// of a roll as the wizard hands them over; for the review step's browser tests and benchmark.
import { resolve } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import type { Server } from "./harness";
import { buildStepPage, routeStepPage } from "./stepPage";

const FRONTEND = resolve(__dirname, "..");

const ENTRY = `
import { createElement as h, useState } from "react";
import { createRoot } from "react-dom/client";
import "${FRONTEND}/styles/index.css";
import { connectPlatform } from "${FRONTEND}/bridge";
import { createDebugLogClient } from "${FRONTEND}/shell/debugLogClient";
import { createPageEvents } from "${FRONTEND}/shell/pageEvents";
import { ShellContext } from "${FRONTEND}/shell/ShellContext";
import { ReviewStep } from "${FRONTEND}/wizard/review/ReviewStep";

const roll = JSON.parse(decodeURIComponent(location.hash.slice(1)));
const platform = connectPlatform();
const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents() };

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

createRoot(document.getElementById("root")).render(
  h(ShellContext.Provider, { value: shell },
    h("div", { id: "app-root", className: "app-root", style: { height: "100vh" } },
      h("main", { id: "app-main-content" }, h(Harness)))),
);
`;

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
  const context = await browser.newContext({ locale: "en-GB", timezoneId: "UTC", viewport: options.viewport ?? { width: 1280, height: 860 } });
  const address = await routeStepPage(context, server, "review", pageDir, roll);
  const page = await context.newPage();
  if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
  await page.goto(address);
  await page.locator("#review-step-root").waitFor();
  return { context, page };
}
