// The main road, end to end in Chromium against the real back end and ExifTool: a roll of real
// JPEGs and a TIFF chosen in the photo step, walked through film, camera, lens and destination
// as a user types them, applied in the review step, and read back from the files with
// `exiftool -j`.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { browserSuite, eventually, screenshots } from "./harness";
import { toFilmStep } from "./roads";
import { originalTimes, readTags } from "./reviewPage";

const suite = browserSuite();

describe("the main road", () => {
  it("tags a whole roll from the photo step to the success screen", async () => {
    const server = await suite.serve();
    const folder = join(server.home.root, "roll");
    mkdirSync(folder);
    const photos = ["frame 01.jpg", "frame 02.jpg", "frame 03.tif"].map((name, i) => {
      const path = join(folder, name);
      execFileSync("convert", ["-size", "60x40", `xc:rgb(${40 + i * 60},100,160)`, path]);
      return path;
    });
    const { page, context } = await suite.page(server);
    await page.locator("#photo-selection-step").waitFor();
    await toFilmStep(page, server, photos);

    await page.fill("#film-manufacturer-input", "Kodak");
    await page.fill("#film-name-input", "Portra 400");
    await page.fill("#film-iso-input", "400");
    await page.locator(".film-format-option", { hasText: "35mm" }).first().click();
    await page.locator("#film-manual-entry-form #custom-dropdown-button").click();
    await page.locator("#custom-dropdown-menu").getByText("Colour Negative (C-41)").click();
    await page.click("#film-continue-button");

    await page.fill("#camera-manufacturer-input", "Nikon");
    await page.fill("#camera-model-input", "F3");
    await page.click("#camera-continue-button");

    await page.click("#lenses-mode-single-button");
    const field = (label: string) => page.locator("#lenses-single-mode-container").getByLabel(label);
    await field("Manufacturer *").fill("Nikon");
    await field("Min Focal Length (mm) *").fill("50");
    await field("Max Aperture (f/) *").fill("1.8");
    await page.click(".lenses-step__continue");

    await page.locator("#destination-settings-root").waitFor();
    await page.getByRole("button", { name: "Custom Date" }).click();
    await page.fill("#rodivudivu-custom-date-input", "2025-10-17");
    await page.locator("#rodivudivu-use-existing input").check();
    await page.getByRole("button", { name: "Continue to Review →" }).click();

    await page.locator("#review-step-root").waitFor();
    expect(await page.locator("#review-summary-photos").innerText()).toBe("Photos\n3 photos selected");
    // The film type that the keywords and StockType will carry, with the other film fields.
    expect(await page.locator("#review-summary-film").innerText()).toBe(
      "Film\nKodak Portra 400\nISO 400 • 35mm\nFilm type: Colour Negative (C-41)",
    );
    expect(await page.locator("#review-summary-camera").innerText()).toBe("Camera\nNikon F3");
    expect(await page.locator("#review-summary-destination").innerText()).toBe(
      "Destination\nModify files in place (keep original names)",
    );
    const lensName = (await page.locator("#review-summary-lenses .review-summary-box__text").innerText()).trim();
    // The name the photos will carry.
    expect(lensName).toBe("Nikon 50mm ƒ/1.8");
    await screenshots(page, "review-road-summary");

    await page.getByRole("button", { name: "Apply Metadata →" }).click();
    await page.locator("#review-success-container").waitFor({ timeout: 30_000 });
    expect(await page.locator(".success-header").innerText()).toContain("3 photos have been successfully processed");
    await page.waitForTimeout(1200);
    await screenshots(page, "review-road-success");

    expect(readdirSync(folder).sort()).toEqual(["frame 01.jpg", "frame 02.jpg", "frame 03.tif"]);
    const tags = readTags(photos, { printed: true });
    expect(originalTimes(tags)).toEqual(["2025:10:17 00:00:00", "2025:10:17 00:00:01", "2025:10:17 00:00:02"]);
    for (const t of tags) {
      expect(t).toMatchObject({
        "IFD0:Make": "Nikon",
        "IFD0:Model": "Nikon F3",
        "ExifIFD:LensMake": "Nikon",
        "ExifIFD:FocalLength": "50.0 mm",
        "ExifIFD:MaxApertureValue": 1.8,
        "ExifIFD:ISO": 400,
        "IPTC:Source": "Kodak Portra 400",
        "IPTC:Keywords": "Colour Negative (C-41)",
        "XMP-grainledger:FilmManufacturer": "Kodak",
        "XMP-grainledger:FilmName": "Portra 400",
        "XMP-grainledger:FilmFormat": "35mm",
        "XMP-grainledger:StockType": "Colour Negative (C-41)",
      });
      // The lens step names the lens with its focal length and aperture: written as Review showed it.
      expect(t["ExifIFD:LensModel"]).toBe(lensName);
    }
    await eventually("usage recorded", () =>
      readFileSync(join(server.home.dataDir, "usage.json"), "utf8").includes("nikon|f3"),
    );

    await page.getByRole("button", { name: "Finish & Start New Batch" }).click();
    await page.locator("#photo-selection-step").waitFor();
    await context.close();
  });
});
