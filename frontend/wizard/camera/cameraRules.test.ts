import { describe, expect, it } from "vitest";
import type { CameraPreset } from "../../bridge/records";
import { combineMakeModel } from "../../lib/paths";
import { EMPTY_CAMERA, type CameraData } from "../../models/records";
import {
  canContinueCamera,
  cameraForLoading,
  cameraNameAfterEdit,
  cameraNameForSaveAsNew,
  cameraTextMarksModified,
  continueCameraPreset,
  fallbackFrameSizes,
  findMatchingCamera,
  newCameraPreset,
  pendingCameraPreset,
  reduceCameraFormat,
  toggleFrameSize,
  updatedCameraPreset,
  type CameraEdit,
} from "./cameraRules";

const camera = (over: Partial<CameraData> = {}): CameraData => ({ ...EMPTY_CAMERA, ...over });
const preset = (over: Partial<CameraPreset> = {}): CameraPreset => ({
  id: "/data/presets/camera-f3.txt",
  name: "My F3",
  manufacturer: "Nikon",
  model: "F3",
  serial: "1234",
  film_format: "35mm",
  supported_frame_sizes: ["24x36"],
  interchangeable_backs: false,
  created: "2026-01-01T00:00:00.000Z",
  modified: "2026-01-01T00:00:00.000Z",
  ...over,
});

describe("format reduction", () => {
  it.each([
    ["35mm_24x36", "35mm"],
    ["medium_format_6x7", "medium_format"],
    ["medium_format_6_4_5", "medium_format"],
    ["large_format_4_5", "large_format"],
    ["aps_16x24", "aps"],
    ["aps", "aps"],
    ["instant", "instant"],
    ["110", "110"],
    ["", "35mm"],
    [null, "35mm"],
    ["half_frame", "half_frame"],
    // Only the underscore form is a combined key.
    ["35mmx", "35mmx"],
    ["medium_format", "medium_format"],
  ])("%j → %s", (stored, main) => expect(reduceCameraFormat(stored)).toBe(main));
});

describe("loading a camera", () => {
  it.each([
    ["35mm", "24x36"],
    ["medium_format", "6x6"],
    ["large_format", "4x5"],
    ["instant", "8.5x10.8"],
    ["aps", "Classic"],
    ["110", "13x17"],
  ])("%s without frame sizes falls back to %s", (type, size) => {
    expect(fallbackFrameSizes(type)).toEqual([size]);
    for (const stored of [null, []]) {
      const loaded = cameraForLoading(preset({ film_format: type, supported_frame_sizes: stored }));
      expect(loaded).toMatchObject({ cameraType: type, frameSizes: [size], usedFallback: true });
      expect(loaded.preset.supported_frame_sizes).toEqual([size]);
    }
  });

  it("a type outside the six gets no frame sizes", () => {
    expect(cameraForLoading(preset({ film_format: "half_frame", supported_frame_sizes: null }))).toMatchObject({
      cameraType: "half_frame",
      frameSizes: [],
      usedFallback: false,
    });
  });

  it("stored frame sizes are kept in order; a missing format is 35mm", () => {
    const loaded = cameraForLoading(preset({ film_format: null, supported_frame_sizes: ["18x24", "24x36"] }));
    expect(loaded).toMatchObject({ cameraType: "35mm", frameSizes: ["18x24", "24x36"], usedFallback: false });
    expect(loaded.preset.film_format).toBe("35mm");
  });
});

describe("combineMakeModel, naming a camera", () => {
  it.each([
    ["", "", ""],
    ["", "F3", "F3"],
    ["Nikon", "", "Nikon"],
    ["Nikon", "F3", "Nikon F3"],
    ["Hasselblad", "Hasselblad 500C/M", "Hasselblad 500C/M"],
    ["hasselblad ", " HASSELBLAD 500", " HASSELBLAD 500"],
    ["Nikon", "Nikonos V", "Nikonos V"],
    ["Leica", "M6", "Leica M6"],
  ])("%j + %j → %j", (make, model, name) => expect(combineMakeModel(make, model)).toBe(name));
});

describe("name rules", () => {
  type Case = [string, CameraEdit, CameraData, boolean, string | null];
  const nikon = camera({ manufacturer: "Nikon", model: "F3" });
  const cases: Case[] = [
    ["make or model renew the name", "model", nikon, false, "Nikon F3"],
    ["the serial leaves a typed name", "serial", nikon, false, null],
    ["a frame size leaves a typed name", "supported_frame_sizes", nikon, false, null],
    ["an emptied make and model leave the name", "model", camera(), false, null],
    ["while saving as new any edit renews it", "camera_type", nikon, true, "Nikon F3"],
    ["while saving as new nothing is unnamed", "serial", camera({ serial: "1" }), true, "Unnamed Camera"],
    ["the composed name is trimmed", "model", camera({ manufacturer: " Nikon", model: "F3 " }), false, "Nikon F3"],
  ];
  it.each(cases)("%s", (_, edit, form, saveAsNew, name) =>
    expect(cameraNameAfterEdit(edit, form, saveAsNew)).toBe(name),
  );

  it.each([
    [camera({ manufacturer: "Nikon", model: "F3" }), "Nikon F3"],
    [camera({ manufacturer: "Hasselblad", model: "Hasselblad 500C/M" }), "Hasselblad 500C/M"],
    [camera(), "Unnamed Camera"],
  ])("Save as New shows %j", (form, name) => expect(cameraNameForSaveAsNew(form)).toBe(name));
});

describe("the modification rule and enable rules", () => {
  it.each([
    ["model", " ", null, false],
    ["model", "a", null, true],
    ["serial", "1234", preset(), false],
    ["serial", "", preset(), true],
    ["manufacturer", "Nikon ", preset(), true],
  ] as const)("%s = %j with %j", (field, value, loaded, marks) =>
    expect(cameraTextMarksModified(field, value, loaded)).toBe(marks),
  );

  it.each([
    [camera({ manufacturer: "Nikon", model: "F3" }), true],
    [camera({ manufacturer: " ", model: " " }), true],
    [camera({ manufacturer: "Nikon" }), false],
  ])("Continue with %j: %s", (form, enabled) => expect(canContinueCamera(form)).toBe(enabled));

  it("a frame size is added last or taken out", () => {
    expect(toggleFrameSize(["6x7"], "6x6")).toEqual(["6x7", "6x6"]);
    expect(toggleFrameSize(["6x7", "6x6"], "6x7")).toEqual(["6x6"]);
  });
});

describe("preset records", () => {
  const now = "2026-12-16T06:00:00.000Z";
  const form = camera({
    manufacturer: "Nikon",
    model: "F3HP",
    serial: "",
    camera_type: "",
    supported_frame_sizes: ["24x36"],
  });

  it("Update keeps id, name and created; takes the backs flag from the list", () => {
    const loaded = preset();
    const listed = preset({ interchangeable_backs: true });
    expect(updatedCameraPreset(loaded, form, [listed], now)).toEqual({
      ...loaded,
      model: "F3HP",
      serial: "",
      film_format: "35mm",
      interchangeable_backs: true,
      modified: now,
    });
    const unnamed = updatedCameraPreset(preset({ name: "", created: "" }), form, [], now);
    expect([unnamed.name, unnamed.created, unnamed.interchangeable_backs]).toEqual(["Nikon F3HP", now, false]);
  });

  it("a new camera from the name field; Continue's leaves an empty type absent", () => {
    expect(newCameraPreset("", form, 42, now)).toMatchObject({
      id: "camera_42",
      name: "Nikon F3HP",
      film_format: "35mm",
    });
    expect(continueCameraPreset("F3HP", form, 42, now)).toMatchObject({ id: "42", name: "F3HP", film_format: null });
  });

  it("a stored camera matches by name ignoring case, then by content", () => {
    const key = (c: object) => {
      const r = c as CameraData;
      return r.manufacturer || r.model ? [r.manufacturer, r.model, r.serial].join("|").toLowerCase() : "";
    };
    const a = preset({ id: "a" });
    const b = preset({ id: "b", name: "Other", model: "F3HP", serial: "" });
    expect(findMatchingCamera([a, b], "my f3", camera(), key)?.id).toBe("a");
    expect(findMatchingCamera([a, b], "new", form, key)?.id).toBe("b");
    expect(findMatchingCamera([a, b], "new", camera(), key)).toBeNull();
  });

  it("the update offered on Continue keeps the match's id, backs flag and created time", () => {
    const match = preset({ interchangeable_backs: true });
    expect(pendingCameraPreset(match, "F3HP", form, now)).toEqual({
      id: match.id,
      name: "F3HP",
      manufacturer: "Nikon",
      model: "F3HP",
      serial: "",
      film_format: null,
      supported_frame_sizes: ["24x36"],
      interchangeable_backs: true,
      created: match.created,
      modified: now,
    });
  });
});
