import { describe, expect, it } from "vitest";
import type { PatternItem } from "../../models/records";
import { buildPatternFilename, patternName } from "./patternNames";
import { roll, singleLensData, stripLens, type RollChanges } from "./testRoll";

// 17 October 2025, mid-afternoon local time.
const NOW = new Date(2025, 9, 17, 15, 30, 0);
const tag = (value: string): PatternItem => ({ type: "tag", value });
const text = (value: string): PatternItem => ({ type: "text", value });

describe("buildPatternFilename", () => {
  const strip = stripLens({ name: "Helios", focalMin: "58", apertureMax: "2" });
  const multiple = (assigned: boolean): RollChanges["lensData"] => ({
    mode: "multiple",
    availableLenses: [stripLens({ name: "First" })],
    lensAssignments: assigned ? { "0": strip } : {},
  });
  it.each<[string, string, RollChanges, string]>([
    ["DATE, custom date", "DATE", {}, "2025-10-17"],
    ["DATE, own format", "DATE", { settings: { useCustomDate: true, customDateFormat: "DD.MM.YY" } }, "17.10.25"],
    ["DATE, empty own format", "DATE", { settings: { useCustomDate: true, customDateFormat: "" } }, ""],
    ["DATE, empty preset format", "DATE", { settings: { dateFormat: "" } }, "2025-10-17"],
    ["DATE, today", "DATE", { settings: { dateValue: "today", dateFormat: "YYYYMMDD" } }, "20251017"],
    [
      "DATE, scan date",
      "DATE",
      { scanDates: { "/roll/a.jpg": "2024-03-05" }, settings: { dateValue: "file_creation" } },
      "2024-03-05",
    ],
    [
      "DATE, per frame",
      "DATE",
      { settings: { dateValue: "per_frame", frameDates: { "/roll/a.jpg": "2025-05-01" } } },
      "2025-05-01",
    ],
    [
      "DATE, per frame without dates",
      "DATE",
      { settings: { dateValue: "per_frame", customDateValue: "" } },
      "2025-10-17",
    ],
    ["DATE, not a calendar day", "DATE", { settings: { customDateValue: "2025-02-30" } }, "2025-10-17"],
    [
      "CAMERA_MODEL, make in model",
      "CAMERA_MODEL",
      {
        cameraData: {
          manufacturer: "Nikon",
          model: "Nikon F3",
          serial: "",
          camera_type: "",
          supported_frame_sizes: [],
        },
      },
      "Nikon F3",
    ],
    [
      "CAMERA_MODEL, both",
      "CAMERA_MODEL",
      { cameraData: { manufacturer: "Canon", model: "AE-1", serial: "", camera_type: "", supported_frame_sizes: [] } },
      "Canon AE-1",
    ],
    ["CAMERA_MODEL, none", "CAMERA_MODEL", { cameraData: null }, "Unknown Camera"],
    ["LENS_NAME, single", "LENS_NAME", { lensData: singleLensData({ name: "Zeiss 50/1.4" }) }, "Zeiss 50/1.4"],
    ["LENS_NAME, single unnamed", "LENS_NAME", { lensData: singleLensData() }, "Unknown Lens"],
    ["LENS_NAME, assigned", "LENS_NAME", { lensData: multiple(true) }, "Helios"],
    // A frame left without a lens gets no lens tags, and its name tells of no lens either.
    ["LENS_NAME, unassigned", "LENS_NAME", { lensData: multiple(false) }, ""],
    [
      "LENS_NAME, unassigned, no lenses",
      "LENS_NAME",
      { lensData: { mode: "multiple", availableLenses: [], lensAssignments: {} } },
      "",
    ],
    ["FOCAL_LENGTH, unassigned", "FOCAL_LENGTH", { lensData: multiple(false) }, ""],
    ["MAX_APERTURE, unassigned", "MAX_APERTURE", { lensData: multiple(false) }, ""],
    ["LENS_NAME, none", "LENS_NAME", {}, "No Lens"],
    [
      "FILM_NAME",
      "FILM_NAME",
      { filmData: { manufacturer: "Kodak", film_name: "Portra 400", iso: "", format: "", film_stock_type: "" } },
      "Kodak Portra 400",
    ],
    ["FILM_NAME, none", "FILM_NAME", { filmData: null }, "Unknown Film"],
    ["FILM_SPEED, none", "FILM_SPEED", {}, "ISO 400"],
    [
      "FILM_SPEED",
      "FILM_SPEED",
      { filmData: { manufacturer: "", film_name: "", iso: "125", format: "", film_stock_type: "" } },
      "ISO 125",
    ],
    ["FOCAL_LENGTH, no lens", "FOCAL_LENGTH", {}, "50mm"],
    ["FOCAL_LENGTH, assigned", "FOCAL_LENGTH", { lensData: multiple(true) }, "58mm"],
    [
      "FOCAL_LENGTH, a zoom's range",
      "FOCAL_LENGTH",
      { lensData: singleLensData({ focalMin: "28", focalMax: "80" }) },
      "28-80mm",
    ],
    ["MAX_APERTURE, no lens", "MAX_APERTURE", {}, "f2.8"],
    ["MAX_APERTURE, assigned", "MAX_APERTURE", { lensData: multiple(true) }, "f2"],
    ["MAX_APERTURE, marks stripped", "MAX_APERTURE", { lensData: singleLensData({ maxAperture: "ƒ/1.4" }) }, "f1.4"],
    ["COUNTER", "COUNTER", {}, "001"],
    ["COUNTER, padding 4", "COUNTER", { settings: { counterPadding: 4 } }, "0001"],
    ["ORIGINAL_FILENAME", "ORIGINAL_FILENAME", { photos: ["/roll/roll.01.tif"] }, "roll.01"],
    ["SPACE", "SPACE", {}, " "],
  ])("%s", (_what, key, changes, expected) => {
    expect(buildPatternFilename(key, 1, roll(changes), NOW)).toBe(expected);
  });

  it("takes the first photo's scan date for a photo without one, and today without either", () => {
    const dated = roll({ scanDates: { "/roll/a.jpg": "2024-03-05" }, settings: { dateValue: "file_creation" } });
    expect(buildPatternFilename("DATE", 3, dated, NOW)).toBe("2024-03-05");
    expect(buildPatternFilename("DATE", 3, roll({ settings: { dateValue: "file_creation" } }), NOW)).toBe("2025-10-17");
  });

  it("counts frames from 1", () => {
    expect(buildPatternFilename("COUNTER", 12, roll({ settings: { counterPadding: 4 } }), NOW)).toBe("0012");
  });
});

describe("patternName", () => {
  const film = { manufacturer: "Kodak", film_name: "Portra 400", iso: "400", format: "35mm", film_stock_type: "" };
  it.each<[string, PatternItem[], boolean, string]>([
    ["tags and text, dashes", [tag("FILM_NAME"), text("_"), tag("COUNTER")], true, "Kodak-Portra-400_001"],
    ["tags and text, spaces kept", [tag("FILM_NAME"), text("_"), tag("COUNTER")], false, "Kodak Portra 400_001"],
    ["a text item, dashes", [text("My Roll")], true, "My-Roll"],
    ["a text item", [text("My Roll")], false, "My Roll"],
    ["SPACE, dashes", [tag("COUNTER"), tag("SPACE"), tag("FILM_SPEED")], true, "001-ISO-400"],
    ["SPACE", [tag("COUNTER"), tag("SPACE"), tag("FILM_SPEED")], false, "001 ISO 400"],
    ["characters a file name cannot hold leave a tag", [tag("DATE")], false, "2025.1017"],
    // A typed folder separator would write the photo somewhere else; as "-" it keeps the
    // words apart.
    [
      "separators and NUL in a text item become dashes, the rest stays",
      [text("../a:b/c\\d*\0e")],
      false,
      "..-a:b-c-d*-e",
    ],
  ])("%s", (_what, pattern, replaceDashes, expected) => {
    const changes: RollChanges = {
      filmData: film,
      settings: { filenamePattern: pattern, replaceDashes, useCustomDate: true, customDateFormat: "YYYY.MM/DD" },
    };
    expect(patternName(roll(changes), 1, NOW)).toBe(expected);
  });

  it('drops \\ / : * ? " < > | and NUL from a lens name', () => {
    const lensData = singleLensData({ name: 'Zeiss 50/1.4 <T*> "C:" a|b?\0c' });
    expect(patternName(roll({ lensData, settings: { filenamePattern: [tag("LENS_NAME")] } }), 1, NOW)).toBe(
      "Zeiss 501.4 T C abc",
    );
  });
});
