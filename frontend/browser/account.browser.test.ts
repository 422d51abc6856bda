// The account panel in Chromium against the real back end and an account service on
// 127.0.0.1: the form's checks, sign-in, the service's refusal, the offline display, sync,
// sign-out, and the notice of a session revoked elsewhere.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserSuite, invokeCli, makeTempHome, readDebugLog, screenshots } from "./harness";
import { accountService, type Reply } from "./fakeServices";
import { openSettings } from "./roads";

const suite = browserSuite();

const USER = { id: 7, email: "ana@example.com", first_name: "Ana", last_name: "Nowak" };

const signedIn: Record<string, Reply> = {
  "/api/account/login": { status: 200, body: { success: true, token: "T0K-secret", user: USER } },
  "/api/account/register": { status: 200, body: { success: true, token: "T0K-new", user: USER, registered: true } },
  "/api/account/session": { status: 200, body: { success: true, user: USER } },
  "/api/account/logout": { status: 200, body: { success: true } },
};

async function fill(page: Page, label: string, value: string) {
  await page.locator("#settings-account").getByLabel(label, { exact: true }).fill(value);
}

describe("the account panel", () => {
  it("checks the form in order, signs in, syncs on demand and signs out", async () => {
    const home = makeTempHome();
    expect(await invokeCli(home, "enable_debug_logging")).toBe("null");
    const account = await accountService(home, { ...signedIn });
    const { page, context } = await suite.open(home);
    await openSettings(page, "#settings-account");
    const panel = page.locator("#settings-account");
    await panel.getByText("Not signed in.").waitFor();
    await screenshots(page, "settings-account-signin");

    await panel.getByRole("button", { name: "Sign in" }).click();
    await panel.getByText("Enter your email and password.").waitFor();
    await panel.getByRole("button", { name: "Create an account" }).click();
    expect(await panel.getByText("Enter your email and password.").count()).toBe(0);
    await fill(page, "Email", "ana@example.com");
    await fill(page, "Password", "short");
    await panel.getByRole("button", { name: "Create account" }).click();
    await panel.getByText("Enter your first name.").waitFor();
    await panel.getByRole("button", { name: "Sign in" }).click();
    expect(await panel.getByLabel("Email", { exact: true }).inputValue()).toBe("ana@example.com");

    await fill(page, "Password", "correct horse");
    await page.keyboard.press("Enter");
    await panel.getByText("Ana Nowak · ana@example.com").waitFor();
    expect(await panel.innerText()).toMatch(/This device: linux \(x86_64\) \([0-9a-f-]+\)/);
    await screenshots(page, "settings-account-signed-in");
    // The password went to the service and nowhere else.
    expect(account.bodies.some((b) => b.includes("correct horse"))).toBe(true);
    expect(readDebugLog(home)).not.toContain("correct horse");
    expect(readFileSync(join(home.dataDir, "account.json"), "utf8")).not.toContain("correct horse");

    // No sync service runs: the panel says so.
    await panel.getByRole("button", { name: "Sync now" }).click();
    await page
      .locator(".modal-alert-error")
      .getByText(/^Sync failed: Network error: /)
      .waitFor();
    await page.locator(".modal-alert-error").getByRole("button", { name: "OK" }).click();

    // The service out of reach: the last known status.
    account.replies["/api/account/session"] = { status: 503, body: {} };
    account.close();
    await panel.getByRole("button", { name: "Refresh" }).click();
    await panel.getByText("Offline: using last known status").waitFor();

    await panel.getByRole("button", { name: "Sign out" }).click();
    const confirm = page.locator(".modal-confirm");
    expect(await confirm.locator(".modal-title").innerText()).toBe("Sign out of GrainLedger?");
    await confirm.getByRole("button", { name: "Sign out" }).click();
    await panel.getByText("Not signed in.").waitFor();
    await context.close();
  });

  it("shows the service's refusal in the form", async () => {
    const home = makeTempHome();
    await accountService(home, {
      "/api/account/login": {
        status: 401,
        body: { success: false, message: "Wrong password", error_code: "BAD_CREDENTIALS" },
      },
    });
    const { page, context } = await suite.open(home);
    await openSettings(page, "#settings-account");
    await fill(page, "Email", "ana@example.com");
    await fill(page, "Password", "nope");
    await page.locator("#settings-account").getByRole("button", { name: "Sign in" }).click();
    await page.locator(".signin-error").getByText("Wrong password").waitFor();
    // Sent once, the password is not kept in the form.
    expect(await page.locator("#settings-account").getByLabel("Password", { exact: true }).inputValue()).toBe("");
    await context.close();
  });

  it("creates an account", async () => {
    const home = makeTempHome();
    const account = await accountService(home, { ...signedIn });
    const { page, context } = await suite.open(home);
    await openSettings(page, "#settings-account");
    const panel = page.locator("#settings-account");
    await panel.getByRole("button", { name: "Create an account" }).click();
    await fill(page, "First name", "Ana");
    await fill(page, "Last name", "Nowak");
    await fill(page, "Email", "ana@example.com");
    await fill(page, "Password", "long enough");
    await fill(page, "Confirm password", "long enougH");
    await panel.getByRole("button", { name: "Create account" }).click();
    await panel.getByText("Passwords do not match.").waitFor();
    await fill(page, "Confirm password", "long enough");
    await panel.getByRole("button", { name: "Create account" }).click();
    await panel.getByText("Ana Nowak · ana@example.com").waitFor();
    const sent = JSON.parse(account.bodies.find((b) => b.includes("first_name") || b.includes("firstName")) ?? "{}");
    expect(JSON.stringify(sent)).toContain("Ana");
    await context.close();
  });

  it("shows why this device was signed out above the form", async () => {
    const home = makeTempHome();
    const account = await accountService(home, { ...signedIn });
    expect(await invokeCli(home, "account_login", { email: "ana@example.com", password: "pw" })).toMatch(
      /"status":"ok"/,
    );
    account.replies["/api/account/session"] = { status: 401, body: { success: false, error_code: "TOKEN_REVOKED" } };
    const { page, context } = await suite.open(home);
    await openSettings(page, "#settings-account");
    await page.locator(".signin-notice").getByText("This device was signed out.").waitFor();
    await context.close();
  });
});
