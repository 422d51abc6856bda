// The update banner and the build stamp in Chromium against the real back end and an update
// and download service on 127.0.0.1.
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { browserSuite, eventually, makeTempHome, screenshots, type TempHome } from "./harness";
import { updateService } from "./fakeServices";

const suite = browserSuite();

const INSTALLER = Buffer.alloc(300_000, 7);

/** The update check and the installer download, on one port. */
function releaseService(home: TempHome, notes: string | null) {
  return updateService(
    home,
    (origin) => ({
      success: true,
      update_available: true,
      latest: {
        version: "0.3.0",
        download_url: `${origin}/files/GrainLedger-0.3.0.AppImage`,
        filename: "GrainLedger-0.3.0.AppImage",
        size: INSTALLER.length,
        sha256: createHash("sha256").update(INSTALLER).digest("hex"),
        released_at: "2026-12-01T12:00:00Z",
        notes,
      },
    }),
    { "/files/GrainLedger-0.3.0.AppImage": INSTALLER },
  );
}

describe("the update banner", () => {
  it("downloads the release with its checksum into Downloads and offers to open it", async () => {
    const home = makeTempHome();
    await releaseService(home, "Faster previews.\nA new lens panel.");
    const { page, context } = await suite.open(home);
    const banner = page.locator("#update-banner");
    await banner.getByText("GrainLedger 0.3.0 is available.").waitFor();
    expect(await banner.locator(".update-banner__meta").innerText()).toMatch(/You are on 0\.1\.0 · .*2026.* · 0\.3 MB/);
    await banner.getByRole("button", { name: "What's new" }).click();
    expect(await banner.locator(".update-banner__notes").innerText()).toBe("Faster previews.\nA new lens panel.");
    await screenshots(page, "update-banner");
    await banner.getByRole("button", { name: "Download" }).click();
    await banner.getByRole("button", { name: "Open installer" }).waitFor();
    await banner.getByText("Saved to your Downloads folder. Install whenever it suits you.").waitFor();
    const file = join(home.root, "Downloads", "GrainLedger-0.3.0.AppImage");
    expect(existsSync(file)).toBe(true);
    expect(readFileSync(file).equals(INSTALLER)).toBe(true);
    await banner.getByRole("button", { name: "Hide update notice" }).click();
    expect(await banner.count()).toBe(0);
    await context.close();
  });

  it("skips the version for good", async () => {
    const home = makeTempHome();
    await releaseService(home, null);
    const { page, context } = await suite.open(home);
    await page.locator("#update-banner").getByRole("button", { name: "Skip this version" }).click();
    await eventually("the banner gone", async () => (await page.locator("#update-banner").count()) === 0);
    const prefs = await eventually("the skipped version", () => {
      try {
        return JSON.parse(readFileSync(join(home.dataDir, "update_prefs.json"), "utf8"));
      } catch {
        return null;
      }
    });
    expect(prefs.skipped_version).toBe("0.3.0");
    await page.reload();
    await page.locator("#photo-selection-step").waitFor();
    await page.waitForTimeout(500);
    expect(await page.locator("#update-banner").count()).toBe(0);
    await context.close();
  });
});

describe("the build stamp", () => {
  it("shows the version and this build, and names the version in the title", async () => {
    const { server, page, context } = await suite.open();
    const stamp = page.locator("#build-stamp");
    await stamp.getByText(/^v0\.1\.0 · /).waitFor();
    expect(await stamp.innerText()).toMatch(/^v0\.1\.0 · \d{4}-\d{2}-\d{2} ([0-9a-f]{7,}|unknown)$/);
    const titles = await eventually("the title", () =>
      server.record<string[]>("titles").then((list) => (list.length ? list : null)),
    );
    expect(titles).toContain("GrainLedger 0.1.0");
    await context.close();
  });
});
