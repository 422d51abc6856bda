import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { patternName } from "../rollTags/patternNames";
import { roll } from "../rollTags/testRoll";
import type { LensData, PatternItem } from "../../models/records";
import {
  chipOrder,
  effectiveDateFormat,
  exampleSegments,
  exampleTagValue,
  formatPatternDate,
  hasIncompleteMetadata,
  isTagAvailable,
  type ExampleContext,
  type LiveMetadata,
} from "./exampleNames";

// Local dates are checked in a zone far from UTC, where a UTC reading would show the wrong day.
const savedZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Pacific/Kiritimati";
});
afterAll(() => {
  process.env.TZ = savedZone;
});

// 08:00 on the 17th there is still the 16th in UTC.
const NOW = () => new Date(2025, 9, 17, 8, 0, 0);
const tag = (value: string): PatternItem => ({ id: value, type: "tag", value });
const text = (value: string): PatternItem => ({ id: `t-${value}`, type: "text", value });

const lens = (over: Partial<LensData>): LensData => ({
  mode: "none",
  availableLenses: [],
  lensAssignments: {},
  ...over,
});
const filmstripLens = (name: string, focalMin: string, apertureMax: string) => ({
  name,
  lens_name: name,
  manufacturer: "",
  model: "",
  focalMin,
  apertureMax,
  lensSerial: "",
  icon: "",
});
const singleLens = {
  name: "Nikkor 50 f/1.4",
  lensName: "Nikkor",
  manufacturer: "Nikon",
  model: "",
  focalMin: "",
  focalMax: "",
  focalLength: "35",
  focalLengthMin: "",
  focalLengthMax: "",
  apertureMax: "",
  apertureMin: "",
  maxAperture: "ƒ/1.4",
  lensSerial: "",
};

function wizard(over: Partial<ExampleContext> = {}): ExampleContext {
  return {
    isInWizard: true,
    photos: ["/roll/IMG_1.tif", "/roll/IMG_2.jpg", "/roll/scan.v2.JPG"],
    pattern: [tag("COUNTER")],
    counterPadding: 3,
    dateFormat: "YYYY-MM-DD",
    useCustomDate: false,
    customDateFormat: "",
    replaceDashes: false,
    dateValue: "today",
    customDateValue: "",
    frameDates: null,
    fileStats: [],
    liveMetadata: [],
    filmData: { manufacturer: "Kodak", film_name: "Portra 400", iso: "", format: "120", film_stock_type: "" },
    cameraData: { manufacturer: "Nikon", model: "Nikon F3", serial: "", camera_type: "", supported_frame_sizes: [] },
    lensData: lens({ mode: "single", singleLens }),
    now: NOW(),
    ...over,
  };
}

const tools = (over: Partial<ExampleContext> = {}) =>
  wizard({ isInWizard: false, filmData: null, cameraData: null, lensData: null, ...over });

const live = (over: Partial<LiveMetadata> = {}): LiveMetadata => ({
  date: "2024:01:02 10:00:00",
  cameraModel: "Canon AE-1",
  lensName: "FD 50mm",
  filmName: "Ilford HP5",
  filmSpeed: "ISO 400",
  focalLength: "50.0 mm",
  maxAperture: "f1.8",
  ...over,
});

describe("formatPatternDate", () => {
  it.each([
    [new Date(2024, 2, 5), "DD.MM.YY", "05.03.24"],
    [new Date(2024, 2, 5), "YYYY", "2024"],
    [new Date(2025, 9, 17), "YYYYMMDD", "20251017"],
    [new Date(2025, 9, 17), "YYMMDD", "251017"],
    [new Date(2025, 9, 17), "", "2025-10-17"],
    [new Date(2025, 9, 17), "MM/DD (YYYY)", "10/17 (2025)"],
    [new Date(Number.NaN), "YYYY-MM-DD", "2025-10-17"],
    [null, "DD-MM-YYYY", "17-10-2025"],
  ])("%s in %s gives %s", (date, format, expected) => {
    expect(formatPatternDate(date, format, NOW())).toBe(expected);
  });

  it.each([
    [{ dateFormat: "YYMMDD", useCustomDate: false, customDateFormat: "DD" }, "YYMMDD"],
    [{ dateFormat: "YYMMDD", useCustomDate: true, customDateFormat: "DD" }, "DD"],
    [{ dateFormat: "YYMMDD", useCustomDate: true, customDateFormat: "" }, "YYYY-MM-DD"],
  ])("effectiveDateFormat(%j) is %s", (choice, expected) => {
    expect(effectiveDateFormat(choice)).toBe(expected);
  });
});

describe("DATE examples", () => {
  it.each<[string, Partial<ExampleContext>, number, string]>([
    ["today: the local day, not UTC's", { dateValue: "today" }, 1, "2025-10-17"],
    ["custom date", { dateValue: "custom_date", customDateValue: "2024-03-05" }, 1, "2024-03-05"],
    ["invalid custom date: today", { dateValue: "custom_date", customDateValue: "2024-02-30" }, 1, "2025-10-17"],
    [
      "scan date from the file's creation time",
      { dateValue: "file_creation", fileStats: [{ created: "2023-06-01T08:00:00+14:00", modified: "" }] },
      1,
      "2023-06-01",
    ],
    ["no statistics: three months back", { dateValue: "file_creation", fileStats: [] }, 2, "2025-07-17"],
    [
      "invalid creation time: three months back",
      { dateValue: "file_creation", fileStats: [{ created: "soon", modified: "" }] },
      1,
      "2025-07-17",
    ],
    [
      "per frame: own date",
      { dateValue: "per_frame", frameDates: { "/roll/IMG_2.jpg": "2025-05-03" } },
      2,
      "2025-05-03",
    ],
    [
      "per frame: inherited from the next dated frame",
      { dateValue: "per_frame", frameDates: { "/roll/IMG_2.jpg": "2025-05-03" } },
      1,
      "2025-05-03",
    ],
    [
      "per frame: fallback custom date",
      { dateValue: "per_frame", frameDates: {}, customDateValue: "2025-06-01" },
      3,
      "2025-06-01",
    ],
    ["per frame: fallback today", { dateValue: "per_frame", frameDates: {} }, 3, "2025-10-17"],
    ["custom format applied", { dateValue: "today", useCustomDate: true, customDateFormat: "DD.MM.YY" }, 1, "17.10.25"],
    [
      "empty custom format: the default form",
      { dateValue: "today", useCustomDate: true, customDateFormat: "" },
      1,
      "2025-10-17",
    ],
  ])("%s", (_name, over, n, expected) => {
    expect(exampleTagValue(wizard(over), "DATE", n)).toBe(expected);
  });
});

describe("wizard values", () => {
  const multiple = lens({
    mode: "multiple",
    availableLenses: [filmstripLens("Zeiss 28", "28", "2.8"), filmstripLens("Helios", "58", "f/2")],
    lensAssignments: { "1": filmstripLens("Helios", "58", "ƒ/2") },
  });

  it.each<[string, Partial<ExampleContext>, string, number, string]>([
    ["camera model without the make twice", {}, "CAMERA_MODEL", 1, "Nikon F3"],
    [
      "camera make and model",
      { cameraData: { manufacturer: "Canon", model: "AE-1", serial: "", camera_type: "", supported_frame_sizes: [] } },
      "CAMERA_MODEL",
      1,
      "Canon AE-1",
    ],
    ["no camera", { cameraData: null }, "CAMERA_MODEL", 1, "Unknown Camera"],
    ["film name", {}, "FILM_NAME", 1, "Kodak Portra 400"],
    ["no film", { filmData: null }, "FILM_NAME", 1, "Unknown Film"],
    ["film speed without ISO", {}, "FILM_SPEED", 1, "ISO 400"],
    ["single lens", {}, "LENS_NAME", 1, "Nikkor 50 f/1.4"],
    ["single lens focal length", {}, "FOCAL_LENGTH", 1, "35mm"],
    ["single lens aperture", {}, "MAX_APERTURE", 1, "f1.4"],
    ["no lens", { lensData: lens({ mode: "none" }) }, "LENS_NAME", 1, "No Lens"],
    ["no lens focal length", { lensData: lens({ mode: "none" }) }, "FOCAL_LENGTH", 1, "50mm"],
    ["no lens aperture", { lensData: lens({ mode: "none" }) }, "MAX_APERTURE", 1, "f2.8"],
    ["assigned lens", { lensData: multiple }, "LENS_NAME", 2, "Helios"],
    ["assigned focal length from focalMin", { lensData: multiple }, "FOCAL_LENGTH", 2, "58mm"],
    ["assigned aperture", { lensData: multiple }, "MAX_APERTURE", 2, "f2"],
    // As the batch names it: a frame without its lens tells of none.
    ["unassigned frame", { lensData: multiple }, "LENS_NAME", 1, ""],
    ["unassigned focal length", { lensData: multiple }, "FOCAL_LENGTH", 3, ""],
    ["unassigned aperture", { lensData: multiple }, "MAX_APERTURE", 3, ""],
    ["multiple without lenses", { lensData: lens({ mode: "multiple" }) }, "LENS_NAME", 1, ""],
    ["multiple without lenses: focal length", { lensData: lens({ mode: "multiple" }) }, "FOCAL_LENGTH", 1, ""],
    ["counter padded", { counterPadding: 4 }, "COUNTER", 7, "0007"],
    ["counter padding 1", { counterPadding: 1 }, "COUNTER", 7, "7"],
    ["original filename without the last extension", {}, "ORIGINAL_FILENAME", 3, "scan.v2"],
    ["original filename past the photos", {}, "ORIGINAL_FILENAME", 4, "original-filename"],
    ["space", {}, "SPACE", 1, " "],
    ["unknown key", {}, "SHUTTER", 1, "SHUTTER"],
  ])("%s", (_name, over, key, n, expected) => {
    expect(exampleTagValue(wizard(over), key, n)).toBe(expected);
  });
});

const exampleName = (ctx: ExampleContext, n: number) =>
  exampleSegments(ctx, n)
    .map((s) => (s.isSpace ? " " : s.text))
    .join("");

describe("segments and names", () => {
  const pattern = [tag("FILM_NAME"), tag("SPACE"), text("Roll 12"), tag("COUNTER")];

  it("shows a gap for SPACE and keeps spaces without replace-dashes", () => {
    const ctx = wizard({ pattern });
    expect(exampleSegments(ctx, 1)).toEqual([
      { text: "Kodak Portra 400", title: "[FILM NAME]", isSpace: false },
      { text: "", title: "[SPACE]", isSpace: true },
      { text: "Roll 12", title: "text", isSpace: false },
      { text: "001", title: "[COUNTER]", isSpace: false },
    ]);
  });

  it("turns white space into dashes with replace-dashes", () => {
    const ctx = wizard({ pattern, replaceDashes: true });
    expect(exampleSegments(ctx, 2).map((s) => [s.text, s.isSpace])).toEqual([
      ["Kodak-Portra-400", false],
      ["-", false],
      ["Roll-12", false],
      ["002", false],
    ]);
  });

  // The examples preview the names the batch writes: a separator typed in a text becomes "-",
  // and a tag's text loses what a file name cannot hold.
  it.each<[string, PatternItem[], boolean, string]>([
    ["a slash, a backslash and NUL in a text", [text("a/b\\c\0d"), tag("COUNTER")], false, "a-b-c-d001"],
    ["a slash in the lens name", [tag("LENS_NAME"), tag("SPACE"), tag("COUNTER")], false, "Nikkor 50 f1.4 001"],
    ["a slash in the date format", [tag("DATE"), text(" x/y")], true, "20251017-x-y"],
    [
      "the spaced film and its speed",
      [tag("FILM_NAME"), tag("SPACE"), tag("FILM_SPEED")],
      true,
      "Kodak-Portra-400-ISO-400",
    ],
  ])("%s: the example is the written name", (_what, pattern, replaceDashes, expected) => {
    const settings = {
      filenamePattern: pattern,
      replaceDashes,
      useCustomDate: true,
      customDateFormat: "YYYY/MM/DD",
      dateValue: "today" as const,
    };
    const ctx = wizard({ ...settings, pattern });
    const written = roll({
      filmData: ctx.filmData!,
      cameraData: ctx.cameraData!,
      lensData: ctx.lensData!,
      settings: { ...settings, counterPadding: 3 },
    });
    expect(exampleName(ctx, 1)).toBe(expected);
    expect(patternName(written, 1, NOW())).toBe(expected);
  });
});

// Frame 3 has no lens of its own: its lens tags read nothing, and each goes with one SPACE
// beside it, in the example as in the name the batch writes.
describe("a frame without a lens", () => {
  const C = tag("COUNTER");
  const S = tag("SPACE");
  it.each<[string, PatternItem[], boolean, string]>([
    ["lens tags between spaces", [C, S, tag("LENS_NAME"), S, tag("FOCAL_LENGTH")], false, "003"],
    ["a lens tag before a text", [C, S, tag("LENS_NAME"), tag("MAX_APERTURE"), S, text("Плёнка")], false, "003 Плёнка"],
    ["a lens tag first", [tag("LENS_NAME"), S, C], false, "003"],
    ["spaces as dashes", [C, S, tag("LENS_NAME"), S, tag("FILM_SPEED")], true, "003-ISO-400"],
    ["two spaces in a row stay", [C, S, S, tag("LENS_NAME")], false, "003 "],
    ["a space before the pattern stays", [S, C, S, tag("FOCAL_LENGTH")], false, " 003"],
  ])("%s", (_what, pattern, replaceDashes, expected) => {
    const lensData = lens({
      mode: "multiple",
      availableLenses: [filmstripLens("Гелиос 44", "58", "2")],
      lensAssignments: { "0": filmstripLens("Гелиос 44", "58", "2") },
    });
    const settings = { filenamePattern: pattern, replaceDashes, dateValue: "today" as const };
    const ctx = wizard({ ...settings, pattern, lensData });
    const written = roll({
      filmData: ctx.filmData!,
      cameraData: ctx.cameraData!,
      lensData,
      photos: ["/roll/Кадр 01.jpg", "/roll/Кадр 02.jpg", "/roll/写真.jpg"],
      settings: { ...settings, counterPadding: 3 },
    });
    expect(exampleName(ctx, 3)).toBe(expected);
    expect(patternName(written, 3, NOW())).toBe(expected);
  });
});

describe("availability", () => {
  it.each<[string, Partial<ExampleContext>, string[]]>([
    ["wizard with lenses: all", {}, []],
    ["wizard without lenses", { lensData: lens({ mode: "none" }) }, ["LENS_NAME", "FOCAL_LENGTH", "MAX_APERTURE"]],
    ["tools without records: all", { isInWizard: false, liveMetadata: [] }, []],
    [
      "tools, no photo with a lens",
      { isInWizard: false, liveMetadata: [live({ lensName: "" }), live({ lensName: " " })] },
      ["LENS_NAME"],
    ],
    ["tools, one photo with a lens", { isInWizard: false, liveMetadata: [live({ lensName: "" }), live()] }, []],
    [
      "tools, no camera or film",
      { isInWizard: false, liveMetadata: [live({ cameraModel: "", filmName: "" })] },
      ["CAMERA_MODEL", "FILM_NAME"],
    ],
  ])("%s", (_name, over, unavailable) => {
    const ctx = wizard(over);
    const order = chipOrder(ctx);
    expect(order.filter((c) => !c.available).map((c) => c.tag)).toEqual(unavailable);
    // Available chips first, each group in chip order.
    expect(order.slice(order.length - unavailable.length).map((c) => c.tag)).toEqual(unavailable);
    for (const key of ["DATE", "FILM_SPEED", "ORIGINAL_FILENAME", "SPACE"]) expect(isTagAvailable(ctx, key)).toBe(true);
  });

  it.each<[string, LiveMetadata[], PatternItem[], boolean]>([
    ["a photo lacks the lens used", [live({ lensName: "" }), live()], [tag("LENS_NAME"), tag("COUNTER")], true],
    ["the lens is not used", [live({ lensName: "" }), live()], [tag("DATE"), tag("COUNTER")], false],
    ["every photo has it", [live(), live()], [tag("LENS_NAME")], false],
    ["a text item named like a tag", [live({ lensName: "" })], [text("LENS_NAME")], false],
    ["no records", [], [tag("LENS_NAME")], false],
  ])("incomplete metadata: %s", (_name, liveMetadata, pattern, expected) => {
    expect(hasIncompleteMetadata(tools({ liveMetadata, pattern }))).toBe(expected);
    expect(hasIncompleteMetadata(wizard({ liveMetadata, pattern }))).toBe(false);
  });
});
