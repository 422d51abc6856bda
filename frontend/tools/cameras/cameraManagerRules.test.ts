import { describe, expect, it } from "vitest";
import type { CameraPreset } from "../../bridge/records";
import { DEFAULT_FILM_FORMATS } from "../../presets/filmConstants";
import {
  cameraFormatChips,
  cameraFormatLabel,
  cameraFormOf,
  cameraFrameSizeLabel,
  cameraPresetToSave,
  cameraSubtitle,
  customNameOf,
  duplicateCamera,
  EMPTY_CAMERA_FORM,
  toggleFrameSize,
} from "./cameraManagerRules";

const camera = (over: Partial<CameraPreset> = {}): CameraPreset => ({
  id: "/p/camera_nikon_f3.txt",
  name: "Nikon F3",
  manufacturer: "Nikon",
  model: "F3",
  serial: "",
  film_format: "35mm",
  supported_frame_sizes: null,
  interchangeable_backs: false,
  created: "2024-01-02T03:04:05Z",
  modified: "2024-01-02T03:04:05Z",
  ...over,
});

describe("card labels", () => {
  it.each([
    ["35mm", "35mm"],
    ["35mm_24x36", "35mm"],
    ["medium_format_6x7", "Medium Format"],
    ["large_format", "Large Format"],
    ["aps_16x24", "APS"],
    ["110", "110"],
    ["instant", "Instant"],
    ["my_half_frame", "my_half_frame"],
    [null, "Unknown"],
    ["", "Unknown"],
  ])("format %j reads %j", (value, label) => {
    expect(cameraFormatLabel(value)).toBe(label);
  });

  it.each([
    ["24x36", "Full Frame"],
    ["18x24", "Half Frame"],
    ["24x24", "Square"],
    ["6x4.5", "6×4.5cm"],
    ["6_4_5", "6×4.5cm"],
    ["6_7", "6×7cm"],
    ["6x12", "6×12cm"],
    ["4_5", "4×5 inches"],
    ["8x10", "8×10 inches"],
    ["8.5x10.8", "8.5×10.8cm (Instant)"],
    ["Classic", "APS Classic"],
    ["High_Vision", "APS High Vision"],
    ["Panoramic", "APS Panoramic"],
    ["7.3x9.5", "7.3×9.5"],
    ["6x17_pano", "6×17×pano"],
    ["6_17", "6_17"],
    ["square", "square"],
  ])("frame size %j reads %j", (value, label) => {
    expect(cameraFrameSizeLabel(value)).toBe(label);
  });

  it.each([
    [camera(), "35mm"],
    [camera({ serial: "2001234", film_format: "medium_format" }), "Medium Format • S/N: 2001234"],
    [camera({ film_format: null }), "Unknown"],
  ])("%#: the subtitle", (preset, text) => {
    expect(cameraSubtitle(preset)).toBe(text);
  });
});

describe("duplicate check", () => {
  const stored = [camera({ serial: "123" })];
  it.each([
    [{ manufacturer: " nikon ", model: "f3", serial: "123" }, true],
    [{ manufacturer: "Nikon", model: "F3", serial: " 123" }, true],
    [{ manufacturer: "Nikon", model: "F3", serial: "" }, false],
    [{ manufacturer: "Nikon", model: "F3 HP", serial: "123" }, false],
  ])("%j repeats the stored camera: %s", (typed, repeats) => {
    expect(!!duplicateCamera({ ...EMPTY_CAMERA_FORM, ...typed }, stored)).toBe(repeats);
  });

  it("runs of white space inside make or model count as one", () => {
    const stored2 = [camera({ manufacturer: "Asahi Pentax", model: "Spotmatic F" })];
    const typed = { ...EMPTY_CAMERA_FORM, manufacturer: "asahi   pentax", model: "spotmatic  f" };
    expect(duplicateCamera(typed, stored2)).toBe(stored2[0]);
  });
});

describe("the preset sent and the form an edit fills", () => {
  const now = new Date("2025-06-07T08:09:10.111Z");
  const form = {
    ...EMPTY_CAMERA_FORM,
    manufacturer: "Mamiya",
    model: "RB67",
    camera_type: "medium_format",
    supported_frame_sizes: ["6x7", "6x4.5"],
    interchangeable_backs: true,
  };

  it("a new camera gets the time as its id and as both times", () => {
    expect(cameraPresetToSave(form, "Mamiya RB67", undefined, now)).toEqual({
      id: String(now.getTime()),
      name: "Mamiya RB67",
      manufacturer: "Mamiya",
      model: "RB67",
      serial: "",
      film_format: "medium_format",
      supported_frame_sizes: ["6x7", "6x4.5"],
      interchangeable_backs: true,
      created: now.toISOString(),
      modified: now.toISOString(),
    });
  });

  it.each([
    [{ id: "/p/camera_x.txt", created: "2020-01-01T00:00:00Z" }, "2020-01-01T00:00:00Z"],
    [{ id: "/p/camera_x.txt" }, now.toISOString()],
  ])("%#: an edited camera keeps its id and its created time when it has one", (editing, created) => {
    const sent = cameraPresetToSave(form, "Studio", editing, now);
    expect([sent.id, sent.created, sent.modified]).toEqual(["/p/camera_x.txt", created, now.toISOString()]);
  });

  it("an edit takes a combined stored format as it is and fills the missing parts", () => {
    const stored = camera({
      film_format: "medium_format_6x7",
      supported_frame_sizes: null,
      serial: undefined as never,
    });
    expect(cameraFormOf(stored)).toEqual({
      manufacturer: "Nikon",
      model: "F3",
      serial: "",
      camera_type: "medium_format_6x7",
      supported_frame_sizes: [],
      interchangeable_backs: false,
    });
  });

  it.each([
    [camera(), null],
    [camera({ name: "My F3" }), "My F3"],
  ])("%#: the custom name an edit starts with", (preset, name) => {
    expect(customNameOf(preset)).toBe(name);
  });

  it("a frame size is added at the end or removed", () => {
    expect(toggleFrameSize(["6x7"], "6x6")).toEqual(["6x7", "6x6"]);
    expect(toggleFrameSize(["6x7", "6x6"], "6x7")).toEqual(["6x6"]);
  });
});

it("format chips: each stored format once, labelled by its option, sorted by label", () => {
  const presets = [
    camera({ film_format: "medium_format" }),
    camera({ film_format: "35mm" }),
    camera({ film_format: "medium_format" }),
    camera({ film_format: null }),
    camera({ film_format: "half" }),
  ];
  expect(
    cameraFormatChips(presets, [...DEFAULT_FILM_FORMATS, { value: "half", label: "Half Frame 35", icon: "" }]),
  ).toEqual([
    { value: "35mm", label: "35mm" },
    { value: "half", label: "Half Frame 35" },
    { value: "medium_format", label: "Medium Format" },
  ]);
});
