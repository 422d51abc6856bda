import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../../ui/pageEvents";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost, type FakeHost } from "../../testing/fakeHost";
import type { LensData } from "../../models/records";
import { ReviewStep } from "./ReviewStep";
import { NIKON_F3, roll, singleLens, singleLensData, stripLens, type RollChanges } from "../../lib/rollTags/testRoll";

let host: FakeHost;
/** The files the fake disk holds: the mounted roll's photos. */
let onDisk: Set<string>;

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  host = createFakeHost();
  for (const cmd of ["debug_log_info", "debug_log_error", "copy_file", "record_preset_usage", "open_folder"])
    host.handle(cmd, () => null);
  host.handle("load_custom_config", () => "");
  host.handle("write_metadata", () => 1);
  host.handle("generate_previews", () => ({}));
  onDisk = new Set();
  host.handle("get_file_stats", (args) => {
    const path = String(args.path);
    if (!onDisk.has(path)) throw `File not found: ${path}`;
    return {
      created: "2025-10-17T10:00:00+00:00",
      modified: "2025-10-17T10:00:00+00:00",
      is_file: true,
      writable: true,
      resolved_path: path,
      is_image: true,
    };
  });
  host.handle("file_exists", (args) => onDisk.has(String(args.path)));
});

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

function mount(changes: RollChanges = {}, onComplete = vi.fn()) {
  const platform = createPlatform(host.transport);
  const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents((run) => run()) };
  const { destinationSettings, ...records } = roll(changes);
  for (const photo of records.photos) onDisk.add(photo);
  render(
    <ShellContext.Provider value={shell}>
      <ReviewStep
        {...records}
        photos={[...records.photos]}
        filmData={records.filmData!}
        cameraData={records.cameraData!}
        lensData={records.lensData!}
        destinationSettings={destinationSettings}
        onBack={vi.fn()}
        onComplete={onComplete}
        transitionDirection="forward"
        animateBottomNav={false}
      />
    </ShellContext.Provider>,
  );
  return { onComplete };
}

const byId = (id: string) => document.getElementById(id);
const text = (id: string) => byId(id)?.textContent ?? null;
const infoLines = () =>
  host.sent.flatMap((m) => (m.kind === "invoke" && m.cmd === "debug_log_info" ? [String(m.args.info)] : []));

async function apply() {
  await act(async () => {
    fireEvent.click(byId("review-apply-button")!);
  });
  await waitFor(() => expect(byId("review-apply-button")?.textContent ?? "done").not.toBe("Processing..."));
}

describe("the summary", () => {
  it("tells one photo in the singular", () => {
    mount({ photos: ["/roll/a.jpg"] });
    expect(text("review-step-header")).toContain("Review your settings and apply metadata to 1 photo");
    expect(text("review-step-header")).not.toContain("photos");
    expect(text("review-summary-photos")).toBe("Photos1 photo selected");
  });

  it("shows the film, camera, single lens and destination", () => {
    mount({
      filmData: {
        manufacturer: "Kodak",
        film_name: "Portra 400",
        iso: "400",
        format: "medium_format",
        film_stock_type: "",
      },
      cameraData: {
        manufacturer: "Mamiya",
        model: "RB67",
        serial: "S1",
        camera_type: "medium_format",
        supported_frame_sizes: [],
      },
      lensData: {
        mode: "single",
        singleLens: singleLens({ name: "Sekor", focalLength: "90", maxAperture: "3.8" }),
        availableLenses: [],
        lensAssignments: {},
      },
      settings: {
        destinationType: "copy",
        destinationPath: "/out",
        filenamePattern: [{ type: "tag", value: "COUNTER" }],
        useExistingFilenames: false,
      },
    });
    expect(text("review-summary-film")).toBe("FilmKodak Portra 400ISO 400 • Medium Format");
    expect(text("review-summary-camera")).toBe("CameraMamiya RB67S/N: S1");
    // The name as the photos will be tagged, over the lens's numbers.
    expect(text("review-summary-lenses")).toBe("LensesSekor 90mm ƒ/3.890mm • f/3.8");
    expect(text("review-summary-destination")).toBe(
      "DestinationCopy to new location/outCustom filename pattern applied",
    );
  });

  it.each<[string, LensData, string | null]>([
    ["no lens: no card", { mode: "none", availableLenses: [], lensAssignments: {} }, null],
    [
      "multiple without assignments",
      { mode: "multiple", availableLenses: [], lensAssignments: {} },
      "LensesNo lenses assigned",
    ],
    [
      "multiple with two lenses",
      {
        mode: "multiple",
        availableLenses: [],
        lensAssignments: {
          "0": stripLens({ name: "A", focalMin: "50" }),
          "1": stripLens({ name: "B", focalMin: "35" }),
          "2": stripLens({ name: "B", focalMin: "35" }),
        },
      },
      "LensesB (35mm) (2 photos)A (50mm) (1 photo)",
    ],
  ])("%s", (_what, lensData, expected) => {
    mount({ lensData });
    expect(text("review-summary-lenses")).toBe(expected);
  });

  it("writes the roll to the debug log when it opens", async () => {
    mount({ photos: ["/roll/a.jpg", "/roll/b.jpg"], scanDates: { "/roll/a.jpg": "2025-01-02" } });
    await waitFor(() => expect(infoLines()).toHaveLength(7));
    expect(infoLines()).toEqual([
      "ReviewStep: Mounted with 2 photos",
      "ReviewStep: Scan dates available: 1",
      "ReviewStep: Date mode: custom_date",
      "ReviewStep: Custom date: 2025-10-17",
      expect.stringMatching(/^ReviewStep: Full destinationSettings: \{\n {2}"destinationType": "overwrite",\n/),
      "ReviewStep: [0] a.jpg: scanDate = 2025-01-02",
      "ReviewStep: [1] b.jpg: scanDate = NOT FOUND",
    ]);
  });
});

describe("the film type", () => {
  const ownTypes = JSON.stringify({
    customFilmTypes: [{ value: "delta_push", label: "Delta Push" }],
    customFilmFormats: [],
  });
  // The card shows the type as the photos will get it: the label the batch sends is that text.
  it.each<[string, string, string | null, string | null]>([
    ["none", "", null, null],
    ["a built-in type", "Colour Negative (C-41)", "Film type: Colour Negative (C-41)", "Colour Negative (C-41)"],
    ["the user's own type, by its label", "delta_push", "Film type: Delta Push", "Delta Push"],
    [
      "a type this installation does not know",
      "orwo-style-reversal",
      "Film type: Unknown type (orwo-style-reversal)",
      "Unknown type (orwo-style-reversal)",
    ],
  ])("%s: the card and the label sent agree", async (_what, type, line, label) => {
    host.handle("load_custom_config", () => ownTypes);
    const film = { manufacturer: "Ilford", film_name: "Delta", iso: "400", format: "35mm", film_stock_type: type };
    mount({ photos: ["/roll/a.jpg"], filmData: film });
    if (line) await waitFor(() => expect(text("review-summary-film-type")).toBe(line));
    await apply();
    if (!line) expect(text("review-summary-film-type")).toBeNull();
    const written = host.sent.flatMap((m) => (m.kind === "invoke" && m.cmd === "write_metadata" ? [m.args] : []));
    expect(written).toHaveLength(1);
    const metadata = written[0].metadata as { film_stock_type: string | null; film_stock_type_label: string | null };
    expect([metadata.film_stock_type, metadata.film_stock_type_label]).toEqual([type || null, label]);
  });
});

describe("applying", () => {
  it("ends on the success screen and opens the photos' folder", async () => {
    const { onComplete } = mount({
      cameraData: { manufacturer: "Nikon", model: "F3", serial: "", camera_type: "35mm", supported_frame_sizes: [] },
    });
    await apply();
    expect(byId("review-summary-cards")).toBeNull();
    expect(byId("review-apply-button")).toBeNull();
    expect(text("review-success-container")).toContain("All Done!3 photos have been successfully processed");
    expect(byId("review-success-lens")).toBeNull();
    expect(text("review-success-destination")).toBe("DESTINATIONModified in place");
    // No serial, no empty "Serial:" line.
    expect(text("review-success-camera")).toBe("CAMERANikon F3");
    expect(document.querySelectorAll(".review-stack-card")).toHaveLength(3);
    await waitFor(() => expect(host.calls()).toContain("record_preset_usage"));
    await act(async () => {
      fireEvent.click(screen.getByText("Open Folder"));
    });
    const opened = host.sent.find((m) => m.kind === "invoke" && m.cmd === "open_folder");
    expect(opened).toMatchObject({ args: { path: "/roll" } });
    fireEvent.click(screen.getByText("Finish & Start New Batch"));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("stacks eight of ten photos and tells the rest", async () => {
    mount({ photos: Array.from({ length: 10 }, (_, i) => `/roll/${i}.jpg`) });
    await apply();
    expect(document.querySelectorAll(".review-stack-card")).toHaveLength(8);
    expect(screen.getByText("+2 more photos")).toBeTruthy();
    expect(text("review-success-container")).toContain("10 photos have been successfully processed");
  });

  const fifty = stripLens({ name: "A", focalMin: "50", apertureMax: "2" });
  it.each<[string, RollChanges, string, string]>([
    [
      "a camera with its serial",
      { cameraData: { ...NIKON_F3, serial: "123" } },
      "review-success-camera",
      "CAMERANikon F3Serial: 123",
    ],
    [
      "the single lens under the name its photos carry",
      { lensData: singleLensData({ name: "Sekor", focalLength: "90", maxAperture: "3.8" }) },
      "review-success-lens",
      "LENSSekor 90mm ƒ/3.8Single lens",
    ],
    [
      "a typed name that tells its numbers, as typed",
      { lensData: singleLensData({ name: "Nikkor 50mm f/1.8", focalLength: "50" }) },
      "review-success-lens",
      "LENSNikkor 50mm f/1.8Single lens",
    ],
    [
      "one lens on the roll",
      { lensData: { mode: "multiple", availableLenses: [fifty], lensAssignments: { "0": fifty, "1": fifty } } },
      "review-success-lens",
      "LENS1 lensMultiple lenses",
    ],
  ])("the result card of %s", async (_, changes, id, expected) => {
    mount(changes);
    await apply();
    expect(text(id)).toBe(expected);
  });

  it("shows the back end's text when a write fails and can be pressed again", async () => {
    host.handle("write_metadata", (args) => {
      if ((args.photoPaths as string[])[0] === "/roll/b.jpg") throw "ExifTool error for /roll/b.jpg: bad file";
      return 1;
    });
    mount({
      lensData: { mode: "single", singleLens: singleLens({ name: "L" }), availableLenses: [], lensAssignments: {} },
    });
    await apply();
    expect(text("review-error-box")).toBe(
      "✕ ErrorExifTool error for /roll/b.jpg: bad file\n1 of 3 photos was written, in /roll: a.jpg.",
    );
    expect(byId("review-summary-cards")).not.toBeNull();
    expect((byId("review-apply-button") as HTMLButtonElement).disabled).toBe(false);
    expect(host.calls()).not.toContain("record_preset_usage");
  });

  it("counts and writes each photo's lens over the roll as it is, the lines adding up to it", async () => {
    const a = stripLens({ name: "A", focalMin: "50" });
    const b = stripLens({ name: "B", focalMin: "35" });
    const cases: { lensData: LensData; lines: string; written: (string | null)[] }[] = [
      {
        // Numbered on another roll: c, a and a photo since left out.
        lensData: {
          mode: "multiple",
          availableLenses: [a, b],
          lensAssignments: { "0": b, "1": a, "2": a },
          assignmentsRoll: ["/roll/c.jpg", "/roll/a.jpg", "/roll/gone.jpg"],
        },
        lines: "LensesA (50mm) (1 photo)B (35mm) (1 photo)No lens (1 photo)",
        written: ["A", null, "B"],
      },
      {
        // A frame past the roll's end is none of its photos.
        lensData: { mode: "multiple", availableLenses: [a], lensAssignments: { "0": a, "3": a } },
        lines: "LensesA (50mm) (1 photo)No lens (2 photos)",
        written: ["A", null, null],
      },
    ];
    for (const { lensData, lines, written } of cases) {
      const writes: Record<string, unknown> = {};
      host.handle("write_metadata", (args) => {
        const metadata = args.metadata as { lens_name: string | null };
        writes[(args.photoPaths as string[])[0]] = metadata.lens_name?.split(" ")[0] ?? null;
        return 1;
      });
      mount({ lensData });
      expect(text("review-summary-lenses")).toBe(lines);
      await apply();
      expect(["/roll/a.jpg", "/roll/b.jpg", "/roll/c.jpg"].map((photo) => writes[photo])).toEqual(written);
      cleanup();
    }
  });

  it("tells how many photos of the multiple-lens mode could not be written", async () => {
    host.handle("write_metadata", (args) => {
      if ((args.photoPaths as string[])[0] !== "/roll/a.jpg")
        throw `ExifTool error for ${(args.photoPaths as string[])[0]}: bad file`;
      return 1;
    });
    mount({ lensData: { mode: "multiple", availableLenses: [], lensAssignments: {} } });
    await apply();
    expect(text("review-success-container")).toContain("1 photo has been successfully processed");
    expect(text("review-success-failures")).toBe(
      "⚠ 2 photos could not be written" + "First error: ExifTool error for /roll/b.jpg: bad file",
    );
    expect(document.querySelectorAll(".review-stack-card")).toHaveLength(1);
    expect(text("review-success-lens")).toBe("LENS0 lensesMultiple lenses");
  });

  it("opens the destination folder after a copy", async () => {
    mount({ settings: { destinationType: "copy", destinationPath: "/out" } });
    await apply();
    await act(async () => {
      fireEvent.click(screen.getByText("Open Folder"));
    });
    expect(host.sent.find((m) => m.kind === "invoke" && m.cmd === "open_folder")).toMatchObject({
      args: { path: "/out" },
    });
    expect(text("review-success-destination")).toBe("DESTINATIONCopied to new location");
  });
});
