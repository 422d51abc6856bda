// The update banner's release date for a user west of UTC: a release dated by its day alone
// shows that day, not the day before.
import { describe, expect, it } from "vitest";
import { browserSuite, makeTempHome, screenshots, type TempHome } from "./harness";
import { updateService } from "./fakeServices";

const suite = browserSuite();

/** An update check on 127.0.0.1 that offers a release dated "2026-09-27". */
function checkService(home: TempHome) {
  return updateService(home, {
    success: true,
    update_available: true,
    latest: { version: "0.3.0", download_url: "http://127.0.0.1:9/none", released_at: "2026-09-27" },
  });
}

describe("the release date", () => {
  it("is the release's own day in Los Angeles", async () => {
    const home = makeTempHome();
    await checkService(home);
    home.env.TZ = "America/Los_Angeles";
    const server = await suite.serve(home);
    const { page, context } = await suite.page(server, { timezoneId: "America/Los_Angeles" });
    const banner = page.locator("#update-banner");
    await banner.getByText("GrainLedger 0.3.0 is available.").waitFor();
    expect(await banner.locator(".update-banner__meta").innerText()).toBe("You are on 0.1.0 · Sep 27, 2026");
    await screenshots(page, "update-banner-release-day");
    await context.close();
  });
});
