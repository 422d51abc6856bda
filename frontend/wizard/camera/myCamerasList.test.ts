import { describe, expect, it } from "vitest";
import type { CameraPreset } from "../../bridge/records";
import { camerasForSidebar } from "./cameraRules";
import {
  ALL,
  cameraChipValues,
  cameraFormatChipLabel,
  formatFromFilm,
  mainFormatOf,
  sizeValueOf,
  visibleCameras,
  type CameraFilters,
} from "./myCamerasList";

const camera = (name: string, film_format: string | null, over: Partial<CameraPreset> = {}): CameraPreset => ({
  id: name,
  name,
  manufacturer: "Maker",
  model: name,
  serial: "",
  film_format,
  supported_frame_sizes: null,
  interchangeable_backs: false,
  created: "",
  modified: "",
  ...over,
});

// As the step hands them to the sidebar: reduced as for the form, APS frame sizes kept.
const LIST = camerasForSidebar([
  camera("RB67", "medium_format_6x7"),
  camera("F3", "35mm"),
  camera("Pen F", "35mm_18x24"),
  camera("SX-70", "instant"),
  camera("Elph", "aps_16x24"),
  camera("XPan", "panoramic"),
  camera("Graflex", null),
]);
const names = (list: CameraPreset[]) => list.map((c) => c.name);
const filters = (over: Partial<CameraFilters> = {}): CameraFilters => ({ query: "", format: ALL, size: ALL, ...over });

describe("chips", () => {
  it("format chips from every camera; medium format gives no size row once reduced", () => {
    expect(cameraChipValues(LIST, ALL)).toEqual({
      formats: ["35mm", "aps", "instant", "medium_format", "panoramic"],
      sizes: [],
    });
    expect(cameraChipValues(LIST, "medium_format").sizes).toEqual([]);
    expect(cameraChipValues(LIST, "instant").sizes).toEqual(["instant"]);
    // The camera's own size, not the form's reduction to "aps".
    expect(cameraChipValues(LIST, "aps").sizes).toEqual(["16x24"]);
    expect(cameraChipValues(LIST, "35mm").sizes).toEqual(["35mm"]);
  });

  it.each([
    ["35mm", "35mm"],
    ["medium_format", "Medium Format"],
    ["large_format", "Large Format"],
    ["instant", "Instant"],
    ["aps", "APS"],
    ["110", "110 Film"],
    ["panoramic", "panoramic"],
  ])("%s is labelled %s", (value, label) => expect(cameraFormatChipLabel(value)).toBe(label));

  it.each([
    ["medium_format_6x7", "medium_format", "6x7"],
    ["large_format_4_5", "large_format", "4x5"],
    ["aps_16x24", "aps", "16x24"],
    ["35mm_18x24", "35mm_18x24", "18x24"],
    ["instant", "instant", "instant"],
  ])("%s: main format %s, size %s", (stored, main, size) => {
    expect(mainFormatOf(stored)).toBe(main);
    expect(sizeValueOf(stored)).toBe(size);
  });
});

describe("the cameras listed", () => {
  it.each([
    ["no filter: by name", filters(), ["Elph", "F3", "Graflex", "Pen F", "RB67", "SX-70", "XPan"]],
    ["the 35mm chip keeps reduced and empty formats", filters({ format: "35mm" }), ["F3", "Graflex", "Pen F"]],
    ["the instant size chip", filters({ format: "instant", size: "instant" }), ["SX-70"]],
    ["the APS chip", filters({ format: "aps" }), ["Elph"]],
    ["the APS size chip keeps its camera", filters({ format: "aps", size: "16x24" }), ["Elph"]],
    ["a size chip that no camera has", filters({ format: "instant", size: "6x7" }), []],
    ["the user's own format", filters({ format: "panoramic" }), ["XPan"]],
    ["a search by format text", filters({ query: "medium" }), ["RB67"]],
    [
      "a size without a format filters nothing",
      filters({ size: "6x7" }),
      ["Elph", "F3", "Graflex", "Pen F", "RB67", "SX-70", "XPan"],
    ],
  ])("%s", (_, f, expected) => expect(names(visibleCameras(LIST, f))).toEqual(expected));
});

describe("the film's format preselects a chip", () => {
  it.each([
    ["medium_format", LIST, "medium_format"],
    ["medium_format_6x7", LIST, "medium_format"],
    ["large_format", LIST, null],
    ["panoramic", LIST, "panoramic"],
    ["35mm", [], null],
    [undefined, LIST, null],
    ["", LIST, null],
  ] as const)("%j", (format, list, chip) => expect(formatFromFilm(format, list)).toBe(chip));
});
