import { describe, expect, it } from "vitest";
import { EMPTY_CAMERA } from "../../models/records";
import { equivalentFocalLength, focalLength35mm } from "./focal";

describe("equivalentFocalLength", () => {
  it.each([
    [80, "medium_format", "6×7", 44],
    [80, "medium_format", "6x7", 44],
    [80, "medium_format", "6x4.5", 60],
    [150, "large_format", "4x5", 41],
    [50, "35mm", "24x36", 50],
    [50, "aps", null, 75],
    // Halves go up: 25 × 1.5 = 37.5.
    [25, "aps", null, 38],
    [80, "medium_format", null, 80],
    [50, "my_own_format", null, 50],
  ])("%s mm on %s %s gives %s", (focal, format, size, expected) => {
    expect(equivalentFocalLength(focal, format, size)).toBe(expected);
  });
});

describe("focalLength35mm", () => {
  const camera = (camera_type: string, supported_frame_sizes: string[] = []) => ({
    ...EMPTY_CAMERA,
    camera_type,
    supported_frame_sizes,
  });
  it.each([
    ["a 35 mm camera", { focalLength: "50" }, camera("35mm"), "50"],
    ["a focal length in mm", { focalLength: "80 mm" }, camera("medium_format", ["6x7"]), "44"],
    ["a focal length with a trailing point", { focalLength: "80." }, camera("medium_format", ["6x7"]), "44"],
    ["a medium format camera with its one frame size", { focalLength: "80" }, camera("medium_format", ["6x7"]), "44"],
    [
      "medium format with several sizes writes no guess",
      { focalLength: "80" },
      camera("medium_format", ["6x7", "6x6"]),
      null,
    ],
    [
      "named format and size win",
      { focalLength: "80" },
      { ...camera("35mm"), film_format: "medium_format", format_size: "6×6" },
      "50",
    ],
    ["a zoom", { focalMin: "28", focalMax: "80" }, camera("35mm"), null],
    ["no camera format: the lens's own value", { focalLength: "80", focal_length_35mm: "44" }, camera(""), "44"],
    ["a format of the user's own: the lens's own value", { focalLength: "80" }, camera("my_format"), null],
    ["a focal length that is no number", { focalLength: "fifty", focalLength35mm: "50" }, camera("35mm"), "50"],
    ["no lens", null, camera("35mm"), null],
  ])("%s", (_what, lens, cam, expected) => {
    expect(focalLength35mm(lens, cam)).toBe(expected);
  });
});
