import { describe, expect, it } from "vitest";
import type { BackupInvalid, BackupPreview } from "../../bridge/records";
import {
  CAMERA_TRANSFER,
  chosenPath,
  exportDialog,
  exportedMessage,
  exportOptions,
  FILM_TRANSFER,
  importAlert,
  LENS_TRANSFER,
  previewOfKind,
} from "./transferTexts";
import { importSummary } from "../../testing/backupSummary";

const summary = importSummary;

const invalid = (kind: BackupInvalid["kind"], incoming: Record<string, unknown>, reason: string): BackupInvalid => ({
  kind,
  incoming_index: 0,
  incoming,
  reason,
});

describe("export texts", () => {
  it.each([
    [
      CAMERA_TRANSFER,
      "Export Camera Presets",
      "GrainLedger-Cameras.glcameras",
      "GrainLedger Camera Presets",
      "glcameras",
    ],
    [FILM_TRANSFER, "Export Film Presets", "GrainLedger-Films.glfilms", "GrainLedger Film Presets", "glfilms"],
    [LENS_TRANSFER, "Export Lens Presets", "GrainLedger-Lenses.gllenses", "GrainLedger Lens Presets", "gllenses"],
  ])("%#: the save dialog of its kind", (kind, title, name, filter, extension) => {
    expect(exportDialog(kind)).toEqual({
      title,
      defaultPath: name,
      filters: [{ name: filter, extensions: [extension] }],
    });
  });

  it.each([
    [CAMERA_TRANSFER, { kind: "cameras", include_cameras: true, include_films: false, include_lenses: false }],
    [FILM_TRANSFER, { kind: "films", include_cameras: false, include_films: true, include_lenses: false }],
    [LENS_TRANSFER, { kind: "lenses", include_cameras: false, include_films: false, include_lenses: true }],
  ])("%#: writes only its own section and never the configuration", (kind, options) => {
    expect(exportOptions(kind)).toEqual({ ...options, include_config: false });
  });

  it.each([
    [CAMERA_TRANSFER, 1, "Exported 1 camera preset."],
    [CAMERA_TRANSFER, 0, "Exported 0 camera presets."],
    [FILM_TRANSFER, 2, "Exported 2 film presets."],
    [LENS_TRANSFER, 1, "Exported 1 lens preset."],
    [LENS_TRANSFER, 11, "Exported 11 lens presets."],
  ])("%#: the count says preset only for one", (kind, count, text) => {
    expect(exportedMessage(kind, count)).toBe(text);
  });
});

describe("import texts", () => {
  it.each([
    ["/a.glcameras", "/a.glcameras"],
    [["/b.glfilms", "/c.glfilms"], "/b.glfilms"],
    [[], null],
    [null, null],
    ["", null],
  ])("%#: the chosen file of the open dialog", (answer, path) => {
    expect(chosenPath(answer as string | string[] | null)).toBe(path);
  });

  it("keeps only the manager's own conflicts and invalid items", () => {
    const conflict = (kind: "camera" | "lens", i: number) => ({ kind, incoming_index: i, incoming: {}, existing: {} });
    const preview: BackupPreview = {
      conflicts: [conflict("lens", 0), conflict("camera", 1), conflict("lens", 2)],
      invalid: [invalid("camera", {}, "Missing model"), invalid("lens", {}, "Missing lens name")],
      totals: { cameras: 2, films: 0, lenses: 3 },
      config_present: false,
    };
    const lenses = previewOfKind(preview, "lens");
    expect(lenses.conflicts.map((c) => c.incoming_index)).toEqual([0, 2]);
    expect(lenses.invalid.map((i) => i.reason)).toEqual(["Missing lens name"]);
    expect(previewOfKind(preview, "film").conflicts).toEqual([]);
  });

  it.each([
    [
      CAMERA_TRANSFER,
      summary({ cameras_added: 2, cameras_replaced: 1, films_added: 5 }),
      "Camera import complete. Added: 2 • Replaced: 1 • Skipped: 0",
    ],
    [FILM_TRANSFER, summary({ films_skipped: 3 }), "Film import complete. Added: 0 • Replaced: 0 • Skipped: 3"],
    [LENS_TRANSFER, summary({ lenses_added: 1 }), "Lens import complete. Added: 1 • Replaced: 0 • Skipped: 0"],
    // Invalid items of another kind leave the alert a success.
    [
      LENS_TRANSFER,
      summary({ invalid: [invalid("camera", {}, "Missing model")] }),
      "Lens import complete. Added: 0 • Replaced: 0 • Skipped: 0",
    ],
  ])("%#: a success on one line", (kind, answer, message) => {
    expect(importAlert(kind, answer)).toEqual({ message, type: "success" });
  });

  it.each([
    [
      CAMERA_TRANSFER,
      [
        invalid("camera", { manufacturer: "Nikon" }, "Missing model"),
        invalid("camera", { model: " F3 " }, "Missing manufacturer"),
      ],
      ["Nikon Unknown (Missing model)", "Unknown  F3 (Missing manufacturer)"],
    ],
    [
      FILM_TRANSFER,
      [
        invalid("film", { manufacturer: "Kodak", name: "Kodak Gold" }, "Missing ISO"),
        invalid("film", {}, "Missing manufacturer"),
      ],
      ["Kodak Kodak Gold (Missing ISO)", "Unknown Unknown (Missing manufacturer)"],
    ],
    [
      LENS_TRANSFER,
      [
        invalid("lens", { name: "Old 50" }, "Missing max aperture"),
        invalid("lens", { lens_name: "" }, "Missing lens name"),
      ],
      ["Old 50 (Missing max aperture)", "Unknown lens (Missing lens name)"],
    ],
  ])("%#: with invalid items, a warning over several lines ending in the skipped ones", (kind, items, lines) => {
    const other = invalid(kind.kind === "camera" ? "film" : "camera", {}, "Missing model");
    const { message, type } = importAlert(kind, summary({ invalid: [...items, other] }));
    expect(type).toBe("warning");
    expect(message.split("\n")).toEqual([
      `${kind.title} import complete.`,
      "Added: 0 • Replaced: 0 • Skipped: 0 • Invalid: 2",
      "",
      "Skipped:",
      ...lines,
    ]);
  });
});
