// The lists of the user's own entries on the settings tabs, each entry a row with its own Edit
// and Remove buttons.
import type { Locator, Page } from "playwright-core";
import { expect } from "vitest";
import { expectAlert } from "./roads";

/** The row of `section` that shows `label`. */
export const row = (section: Locator, label: string) =>
  section.getByRole("listitem").filter({ has: section.page().getByText(label, { exact: true }) });

/** Removes the row `label` of `section` through the question titled `question`, with the
 * configuration file out of reach: the alert says the `what` ("film type") could not be removed,
 * and the console has the cause. */
export async function expectFailedRemove(
  page: Page,
  section: Locator,
  label: string,
  question: string,
  what: string,
  consoleLines: string[],
): Promise<void> {
  await row(section, label).getByRole("button", { name: "Remove" }).click();
  await page.getByRole("dialog", { name: question }).getByRole("button", { name: "Remove" }).click();
  await expectAlert(page, "Error", `Failed to remove ${what}.`);
  expect(consoleLines.some((line) => line.startsWith(`Failed to remove ${what}:`))).toBe(true);
}
