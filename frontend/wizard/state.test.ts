import { describe, expect, it, vi } from "vitest";
import {
  EMPTY_CAMERA,
  EMPTY_FILM,
  type CameraData,
  type DestinationSettings,
  type FilmData,
  type LensData,
} from "../models/records";
import {
  clearWizardStorage,
  imagePaths,
  initialWizardState,
  layoutAnimation,
  nothingToLose,
  wizardReducer,
  type StepKey,
  type WizardAction,
  type WizardState,
} from "./state";

const film: FilmData = { ...EMPTY_FILM, format: "35mm" };
const camera: CameraData = { ...EMPTY_CAMERA, model: "F3" };
const lens: LensData = { mode: "none", availableLenses: [], lensAssignments: {} };
const destination = { destinationType: "overwrite" } as DestinationSettings;

function run(actions: WizardAction[], from: WizardState = initialWizardState): WizardState {
  return actions.reduce(wizardReducer, from);
}

const walkToReview: WizardAction[] = [
  { type: "photosSelected", photos: ["/r/a.jpg", "/r/b.jpg"], scanDates: { "/r/a.jpg": "2024-05-01" } },
  { type: "methodChosen", method: "manual" },
  { type: "filmCompleted", filmData: film },
  { type: "cameraCompleted", cameraData: camera },
  { type: "lensesCompleted", lensData: lens },
  { type: "destinationCompleted", destinationSettings: destination },
];

describe("hand-overs", () => {
  const cases: { action: WizardAction; from: StepKey; to: StepKey; stored: Partial<WizardState> }[] = [
    { action: walkToReview[0], from: "photos", to: "method", stored: { photos: ["/r/a.jpg", "/r/b.jpg"] } },
    { action: walkToReview[1], from: "method", to: "film", stored: { method: "manual" } },
    { action: walkToReview[2], from: "film", to: "camera", stored: { filmData: film } },
    { action: walkToReview[3], from: "camera", to: "lenses", stored: { cameraData: camera } },
    { action: walkToReview[4], from: "lenses", to: "destination", stored: { lensData: lens } },
    { action: walkToReview[5], from: "destination", to: "review", stored: { destinationSettings: destination } },
  ];
  it.each(cases)("$from hands over to $to", ({ action, from, to, stored }) => {
    const before = { ...initialWizardState, step: from, transitionDirection: "backward" as const } as WizardState;
    const after = wizardReducer(before, action);
    expect(after.step).toBe(to);
    expect(after.transitionDirection).toBe("forward");
    expect(after).toMatchObject(stored);
  });

  it("ignores a hand-over from a step that is not shown", () => {
    const state = wizardReducer(initialWizardState, { type: "filmCompleted", filmData: film });
    expect(state).toBe(initialWizardState);
  });

  it("keeps the earlier scan dates when none come with the photos", () => {
    const first = run(walkToReview.slice(0, 1));
    const again = run([{ type: "back" }, { type: "photosSelected", photos: ["/r/c.jpg"] }], first);
    expect(again.scanDates).toEqual({ "/r/a.jpg": "2024-05-01" });
    expect(again.photos).toEqual(["/r/c.jpg"]);
  });

  it("review completion clears the answers but keeps scan dates and dropped files", () => {
    const atReview = run([...walkToReview, { type: "filesDropped", paths: ["/d/x.jpg"] }]);
    const done = wizardReducer(atReview, { type: "reviewCompleted" });
    expect(done).toMatchObject({
      step: "photos",
      transitionDirection: "forward",
      photos: [],
      method: null,
      filmData: null,
      cameraData: null,
      lensData: null,
      destinationSettings: null,
      scanDates: { "/r/a.jpg": "2024-05-01" },
      droppedFiles: ["/d/x.jpg"],
    });
  });
});

describe("a drop's other paths", () => {
  it("wait with its images, and go with them", () => {
    const dropped = run([{ type: "filesDropped", paths: ["/d/x.jpg"], others: ["/d/Roll 5"] }]);
    expect(dropped).toMatchObject({ droppedFiles: ["/d/x.jpg"], droppedOthers: ["/d/Roll 5"] });
    expect(wizardReducer(dropped, { type: "droppedFilesConsumed" })).toMatchObject({
      droppedFiles: [],
      droppedOthers: [],
    });
    expect(run([{ type: "filesDropped", paths: ["/d/y.jpg"] }], dropped).droppedOthers).toEqual([]);
  });
});

describe("back", () => {
  const cases: [StepKey, StepKey][] = [
    ["method", "photos"],
    ["film", "method"],
    ["camera", "film"],
    ["lenses", "camera"],
    ["destination", "lenses"],
    ["review", "destination"],
  ];
  it.each(cases)("from %s goes to %s and keeps the answers", (from, to) => {
    const answered = { ...run(walkToReview), step: from } as WizardState;
    const after = wizardReducer(answered, { type: "back" });
    expect(after.step).toBe(to);
    expect(after.transitionDirection).toBe("backward");
    expect({ ...after, step: from, transitionDirection: "forward" }).toEqual(answered);
  });

  it("does nothing on the photo step", () => {
    expect(wizardReducer(initialWizardState, { type: "back" })).toBe(initialWizardState);
  });
});

describe("Start Over", () => {
  const cases: { name: string; changes: Partial<WizardState>; asks: boolean }[] = [
    { name: "a fresh wizard", changes: {}, asks: false },
    {
      name: "only scan dates and dropped files",
      changes: { scanDates: { a: "2024-01-01" }, droppedFiles: ["/x.jpg"] },
      asks: false,
    },
    { name: "photos loaded", changes: { photos: ["/a.jpg"] }, asks: true },
    { name: "a method", changes: { method: "manual" }, asks: true },
    { name: "a film record", changes: { filmData: film }, asks: true },
    { name: "a camera record", changes: { cameraData: camera }, asks: true },
    { name: "a lens record", changes: { lensData: lens }, asks: true },
    { name: "destination settings", changes: { destinationSettings: destination }, asks: true },
  ];
  it.each(cases)("with $name asks: $asks", ({ changes, asks }) => {
    expect(nothingToLose({ ...initialWizardState, ...changes } as WizardState)).toBe(!asks);
  });

  it("resets to an empty photo step in the wizard view, keeping scan dates", () => {
    const busy = { ...run(walkToReview), view: "tools" as const, droppedFiles: ["/d.jpg"] };
    const reset = wizardReducer(busy, { type: "startOver" });
    expect(reset).toEqual({ ...initialWizardState, scanDates: busy.scanDates });
  });

  it("removes the film-strip keys, the roll of the kept assignments with them", () => {
    const removed: string[] = [];
    clearWizardStorage(() => ({ removeItem: (key: string) => void removed.push(key) }));
    expect(removed).toEqual([
      "filmstrip-data",
      "filmstrip-lens-assignments",
      "filmstrip-lens-assignments-roll",
      "filmstrip-available-lenses",
    ]);
  });

  it("stands when the storage cannot be reached", () => {
    const error = vi.fn();
    clearWizardStorage(
      () => {
        throw new Error("denied");
      },
      { error },
    );
    expect(error).toHaveBeenCalledWith("Failed to clear localStorage:", expect.any(Error));
  });
});

describe("views", () => {
  it("the tools view keeps the step; its back action drops waiting files", () => {
    const atCamera = { ...run(walkToReview.slice(0, 3)), droppedFiles: ["/a.jpg"] };
    const tools = wizardReducer(atCamera, { type: "showTools" });
    expect(tools).toMatchObject({ view: "tools", step: "camera" });
    const back = wizardReducer(tools, { type: "toolsBack" });
    expect(back).toEqual({ ...atCamera, droppedFiles: [] });
  });

  it("Import Photos returns to the photo step keeping direction and answers", () => {
    const atFilm = {
      ...run(walkToReview.slice(0, 2)),
      view: "tools" as const,
      transitionDirection: "backward" as const,
    };
    const after = wizardReducer(atFilm, { type: "importPhotos" });
    expect(after).toEqual({ ...atFilm, step: "photos", view: "wizard" });
  });
});

describe("layout animation flags", () => {
  const cases: [StepKey, StepKey | null, boolean, boolean][] = [
    ["film", "method", true, true],
    ["film", "photos", true, true],
    ["camera", "film", false, false],
    ["film", "camera", false, false],
    ["destination", "lenses", false, true],
    ["review", "destination", false, false],
    ["lenses", "camera", false, false],
    ["film", "film", false, false],
    ["film", null, true, true],
    ["photos", null, false, false],
  ];
  it.each(cases)("%s after %s: sidebar %s, bottom bar %s", (current, previous, sidebar, bottom) => {
    expect(layoutAnimation(current, previous)).toEqual({
      animateSidebar: sidebar,
      animateBottomNav: bottom,
    });
  });

  it("an unknown step counts as having neither part", () => {
    expect(layoutAnimation("film", "elsewhere")).toEqual({ animateSidebar: true, animateBottomNav: true });
  });
});

describe("dropped image paths", () => {
  const cases: [string[], string[]][] = [
    [
      ["/a/notes.txt", "/a/IMG_1.CR2", "/a/IMG_2.jpg"],
      ["/a/IMG_1.CR2", "/a/IMG_2.jpg"],
    ],
    [["/a/README", "/a/folder.d/file"], []],
    [
      ["/a/x.jpeg", "/a/x.jpeg"],
      ["/a/x.jpeg", "/a/x.jpeg"],
    ],
    [
      ["/a/scan.TIFF", "/a/raw.rw2", "/a/raw.srw"],
      ["/a/scan.TIFF", "/a/raw.rw2", "/a/raw.srw"],
    ],
  ];
  it.each(cases)("%j keeps %j", (paths, kept) => {
    expect(imagePaths(paths)).toEqual(kept);
  });
});
