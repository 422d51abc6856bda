import { afterEach, describe, expect, it, vi } from "vitest";
import { memoryBackend } from "./memoryBackend";
import { recordBatchUsage } from "./recordBatchUsage";

const camera = { manufacturer: "Nikon", model: "F3", serial: "" };
const film = { manufacturer: "Kodak", film_name: "Portra", iso: "400", format: "35mm" };
const lensA = { lens_name: "Nikkor", focal_min: "50", aperture_max: "1.4" };
const lensB = { lens_name: "Zoom", focal_min: "24", focal_max: "70", aperture_max: "2.8" };

afterEach(() => vi.restoreAllMocks());

describe("recordBatchUsage", () => {
  it.each([
    [
      "camera, film and one lens",
      camera,
      film,
      { mode: "single", singleLens: lensA },
      { camera_key: "nikon|f3|", film_key: "kodak|portra|400|35mm", lens_keys: ["nikkor|50||1.4"] },
    ],
    [
      "several lenses in frame order, each once",
      camera,
      null,
      { mode: "multiple", lensAssignments: { 0: lensB, 1: lensA, 2: lensB, 3: null } },
      { camera_key: "nikon|f3|", film_key: null, lens_keys: ["zoom|24|70|2.8", "nikkor|50||1.4"] },
    ],
    [
      "assignments held in a Map",
      null,
      film,
      {
        mode: "multiple",
        lensAssignments: new Map([
          [5, lensA],
          [2, lensB],
        ]),
      },
      { camera_key: null, film_key: "kodak|portra|400|35mm", lens_keys: ["nikkor|50||1.4", "zoom|24|70|2.8"] },
    ],
    [
      "a lens list: one with no photos left out",
      camera,
      film,
      [
        { ...lensA, photos: [] },
        { ...lensB, photos: ["a.jpg"] },
        { lens_name: "Loose", focal_min: "35" },
      ],
      { camera_key: "nikon|f3|", film_key: "kodak|portra|400|35mm", lens_keys: ["zoom|24|70|2.8", "loose|35||"] },
    ],
    [
      "no lens mode",
      camera,
      film,
      { mode: "none", singleLens: lensA },
      { camera_key: "nikon|f3|", film_key: "kodak|portra|400|35mm", lens_keys: [] },
    ],
  ])("sends %s", async (_, cam, flm, lenses, record) => {
    const backend = memoryBackend();
    await recordBatchUsage(backend, cam, flm, lenses);
    expect(backend.calls).toEqual([{ cmd: "record_preset_usage", args: { record } }]);
  });

  it.each([
    ["nothing at all", null, null, null],
    ["records without keys", { serial: "1" }, { iso: "400" }, { mode: "single", singleLens: { aperture_max: "2" } }],
    ["a list whose only lens has no photos", null, null, [{ ...lensA, photos: [] }]],
  ])("sends nothing for %s", async (_, cam, flm, lenses) => {
    const backend = memoryBackend();
    await recordBatchUsage(backend, cam, flm, lenses);
    expect(backend.calls).toEqual([]);
  });

  it("only warns when the back end fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const backend = memoryBackend();
    backend.failing.record_preset_usage = "Failed to write usage store";
    await expect(recordBatchUsage(backend, camera, film, null)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith("Failed to record preset usage:", "Failed to write usage store");
  });
});
