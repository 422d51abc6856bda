import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EMPTY_USAGE_STORE } from "../../../presets/presetSections";
import { ShellContext } from "../../../ui/ShellContext";
import { quietShell } from "../../testShell";
import { stubPaneWidth } from "./testPane";
import { createFakeHost } from "../../../testing/fakeHost";
import type { FilmstripLens, LensAssignments } from "../../../models/records";
import { FilmstripPage } from "./FilmstripPage";
import * as panelEditor from "./RollLensEditor";

const lens = (name: string, focalMin = "50"): FilmstripLens => ({
  name,
  lens_name: name,
  manufacturer: "Canon",
  model: "",
  focalMin,
  apertureMax: "1.8",
  lensSerial: "",
  icon: "lenses/lens-prime.svg",
});

// The grid as the page draws it, counted.
const gridDraws = vi.hoisted(() => ({ count: 0 }));
vi.mock("./JustifiedFrameGrid", async (load) => {
  const real = await load<typeof import("./JustifiedFrameGrid")>();
  const { createElement } = await import("react");
  return {
    ...real,
    JustifiedFrameGrid: (props: Parameters<typeof real.JustifiedFrameGrid>[0]) => {
      gridDraws.count += 1;
      return createElement(real.JustifiedFrameGrid, props);
    },
  };
});

const KEY = "filmstrip-lens-assignments";
const ROLL_KEY = "filmstrip-lens-assignments-roll";

function setup(lenses: FilmstripLens[], assignments: LensAssignments = {}, saveFailure?: string, withPreviews = false) {
  const fake = createFakeHost();
  const savedPresets: unknown[] = [];
  fake.handle("save_lens_preset", (args) => {
    if (saveFailure) throw saveFailure;
    savedPresets.push(args.preset);
    return { ...(args.preset as object), id: "/presets/lens_saved.txt" };
  });
  const asked: unknown[] = [];
  fake.handle("load_lens_presets", () => []);
  fake.handle("get_usage_store", () => EMPTY_USAGE_STORE);
  fake.handle("debug_log", () => null);
  fake.handle("generate_previews", (args) => {
    // Each photo's preview, announced as the back end does.
    const { paths, session } = args as { paths: string[]; session: string };
    if (withPreviews) {
      paths.forEach((path, i) =>
        fake.emit("preview-ready", {
          session,
          path,
          preview_path: `${path}.preview.jpg`,
          error: null,
          done: i + 1,
          total: paths.length,
        }),
      );
    }
    return {};
  });
  fake.handleShell("dialog_ask", (args) => {
    asked.push(args);
    return true;
  });
  const shell = quietShell(fake);
  const onComplete = vi.fn();
  render(
    <ShellContext.Provider value={shell}>
      <FilmstripPage
        photos={["/r/a.jpg", "/r/b.jpg"]}
        cameraData={null}
        filmData={null}
        lensAssignments={assignments}
        availableLenses={lenses}
        onBack={() => {}}
        onComplete={onComplete}
      />
    </ShellContext.Provider>,
  );
  return { asked, onComplete, savedPresets };
}

const wait = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));
const header = () => document.querySelector(".filmstrip-header__line")!.textContent;
const tile = (index: number) => document.querySelector(`[data-frame-index="${index}"]`)!;
const stored = () => JSON.parse(window.localStorage.getItem(KEY) ?? "null");

afterEach(() => {
  vi.useRealTimers();
  window.localStorage.clear();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// Thumbnails that load on their own, square, and are counted.
class SquareImage {
  static made = 0;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 1000;
  naturalHeight = 1000;
  constructor() {
    SquareImage.made += 1;
  }
  set src(_url: string) {
    setTimeout(() => this.onload?.(), 0);
  }
}

const formField = (label: string) =>
  document.getElementById("filmstrip-add-lens-form")!.querySelector(`[aria-label="${label}"]`)!;
const widths = () => [...document.querySelectorAll<HTMLElement>(".filmstrip-frame")].map((el) => el.style.width);

describe("FilmstripPage", () => {
  it("stores the assignments it is handed, so an earlier visit's lens that left the roll is not revived", async () => {
    window.localStorage.setItem(KEY, JSON.stringify({ 0: lens("Gone") }));
    setup([]);
    await wait(600);
    expect(header()).toBe("GrainLedger • 0/2 assigned");
    expect(stored()).toEqual({});
  });

  it("re-links handed-in assignments to the roll's lenses, dropping and storing the rest", async () => {
    const onRoll = { ...lens("Fifty"), icon: "lenses/tlr.svg" };
    setup([onRoll], { 0: lens("Fifty"), 1: lens("Gone") });
    await wait(0);
    expect(header()).toBe("GrainLedger • 1/2 assigned");
    expect(stored()).toEqual({ 0: onRoll });
  });

  it("takes a stored map that differs within the half-second poll", async () => {
    setup([lens("Fifty")]);
    await wait(0);
    window.localStorage.setItem(KEY, JSON.stringify({ 1: lens("Fifty") }));
    await wait(600);
    expect(header()).toBe("GrainLedger • 1/2 assigned");
  });

  it("never takes back a stored map given on another roll, or on none it names", async () => {
    vi.useFakeTimers();
    setup([lens("Fifty")]);
    const poll = () => act(async () => void vi.advanceTimersByTime(500));
    await poll();
    expect(JSON.parse(window.localStorage.getItem(ROLL_KEY)!)).toEqual(["/r/a.jpg", "/r/b.jpg"]);
    // Work of a visit on another roll: these photos with one more before them.
    window.localStorage.setItem(ROLL_KEY, JSON.stringify(["/r/new.jpg", "/r/a.jpg", "/r/b.jpg"]));
    window.localStorage.setItem(KEY, JSON.stringify({ 0: lens("Fifty") }));
    await poll();
    expect(header()).toBe("GrainLedger • 0/2 assigned");
    window.localStorage.removeItem(ROLL_KEY);
    await poll();
    expect(header()).toBe("GrainLedger • 0/2 assigned");
    // Given on this very roll, it comes back.
    window.localStorage.setItem(ROLL_KEY, JSON.stringify(["/r/a.jpg", "/r/b.jpg"]));
    await poll();
    expect(header()).toBe("GrainLedger • 1/2 assigned");
  });

  it("counts and clears the roll's own frames only", async () => {
    const { asked } = setup([lens("Fifty")], { 0: lens("Fifty"), 2: lens("Fifty") });
    await wait(0);
    expect(header()).toBe("GrainLedger • 1/2 assigned");
    fireEvent.click(screen.getByRole("button", { name: "Clear All" }));
    await wait(0);
    expect(asked).toEqual([
      { message: "Remove lens assignments from all 1 frame?", title: "Clear All Assignments", kind: "warning" },
    ]);
  });

  it("assigns by click with a lens selected, frees by double-click, and clears all after asking", async () => {
    const { asked } = setup([lens("Fifty"), lens("Wide", "28")]);
    await wait(0);
    fireEvent.click(tile(0));
    expect(header()).toBe("GrainLedger • 0/2 assigned");
    fireEvent.click(screen.getByText("Fifty", { selector: ".filmstrip-lens-card__name" }));
    fireEvent.click(tile(0));
    fireEvent.click(tile(1));
    expect(header()).toBe("GrainLedger • 2/2 assigned");
    fireEvent.doubleClick(tile(1));
    expect(stored()).toEqual({ 0: lens("Fifty") });
    fireEvent.click(screen.getByRole("button", { name: "Clear All" }));
    await wait(0);
    expect(asked).toEqual([
      { message: "Remove lens assignments from all 1 frame?", title: "Clear All Assignments", kind: "warning" },
    ]);
    expect(header()).toBe("GrainLedger • 0/2 assigned");
    expect(stored()).toEqual({});
  });

  it("removing a roll lens frees its frames for good", async () => {
    setup([lens("Fifty")], { 0: lens("Fifty"), 1: lens("Fifty") });
    await wait(0);
    fireEvent.doubleClick(screen.getByText("Fifty", { selector: ".filmstrip-lens-card__name" }));
    await wait(600);
    expect(header()).toBe("GrainLedger • 0/2 assigned");
    expect(stored()).toEqual({});
  });

  it("keeps the frames' measured sizes through a filter that shows no frame", async () => {
    SquareImage.made = 0;
    vi.stubGlobal("Image", SquareImage);
    stubPaneWidth(1248);
    setup([], {}, undefined, true);
    await vi.waitFor(() => expect(widths()).toEqual(["264px", "264px"]));
    const measured = SquareImage.made;
    fireEvent.click(screen.getByTitle("Show frames without lenses assigned"));
    expect(screen.getByText("No images matching your filter")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Clear Filter" }));
    // At once in their measured sizes, and nothing measured again.
    expect(widths()).toEqual(["264px", "264px"]);
    await wait(20);
    expect(SquareImage.made).toBe(measured);
  });

  it("types into the lens form without drawing the frames again, and the page's changes leave the form alone", async () => {
    const formRenders = vi.spyOn(panelEditor, "RollLensEditor");
    setup([lens("Fifty")]);
    await wait(0);
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    const drawsBefore = gridDraws.count;
    for (const text of ["C", "Ca", "Can", "Cano", "Canon"])
      fireEvent.change(formField("Manufacturer"), { target: { value: text } });
    fireEvent.change(formField("Model"), { target: { value: "FD" } });
    expect(gridDraws.count).toBe(drawsBefore);
    expect((formField("Manufacturer") as HTMLInputElement).value).toBe("Canon");
    expect((formField("Model") as HTMLInputElement).value).toBe("FD");
    formRenders.mockClear();
    fireEvent.mouseEnter(tile(0));
    fireEvent.mouseLeave(tile(0));
    expect(formRenders).not.toHaveBeenCalled();
  });

  it("keeps a typed lens name when the serial is edited, and saves the preset under it", async () => {
    const { savedPresets } = setup([]);
    await wait(0);
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    fireEvent.change(formField("Manufacturer"), { target: { value: "Pentax" } });
    fireEvent.change(formField("Focal length"), { target: { value: "50" } });
    fireEvent.change(formField("Widest aperture"), { target: { value: "1.4" } });
    const name = screen.getByPlaceholderText("Lens name") as HTMLInputElement;
    expect(name.value).toBe("Pentax 50mm f/1.4");
    fireEvent.change(name, { target: { value: "Pentax Takumar" } });
    fireEvent.change(formField("Serial"), { target: { value: "1234" } });
    expect(name.value).toBe("Pentax Takumar");
    fireEvent.click(screen.getByRole("button", { name: "Save Lens" }));
    await wait(0);
    expect(savedPresets).toEqual([expect.objectContaining({ name: "Pentax Takumar", lens_serial: "1234" })]);
    expect(screen.getByText("Pentax Takumar", { selector: ".filmstrip-lens-card__name" })).toBeTruthy();
  });

  it("shows a failed preset save as an error and keeps the typed lens in its form, for another try", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    setup([], {}, "No space left on device");
    await wait(0);
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    const form = document.getElementById("filmstrip-add-lens-form")!;
    const field = (label: string) => form.querySelector(`[aria-label="${label}"]`)!;
    fireEvent.change(field("Manufacturer"), { target: { value: "Pentax" } });
    fireEvent.change(field("Focal length"), { target: { value: "50" } });
    fireEvent.change(field("Widest aperture"), { target: { value: "1.4" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Lens" }));
    await wait(0);
    const alert = screen.getByRole("dialog", { name: "Error" });
    expect(alert.textContent).toContain("Failed to save lens preset: No space left on device");
    // Nothing was stored, so nothing is added: the form and its save area stay as typed.
    expect(screen.queryByText("Pentax 50mm f/1.4", { selector: ".filmstrip-lens-card__name" })).toBeNull();
    expect((field("Manufacturer") as HTMLInputElement).value).toBe("Pentax");
    expect(screen.getByRole("button", { name: "Save Lens" })).toBeTruthy();
  });
});
