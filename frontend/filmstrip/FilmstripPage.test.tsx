import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../bridge/platform";
import { EMPTY_USAGE_STORE } from "../presets/presetSections";
import { createDebugLogClient } from "../shell/debugLogClient";
import { createPageEvents } from "../shell/pageEvents";
import { ShellContext } from "../shell/ShellContext";
import { createFakeHost } from "../testing/fakeHost";
import type { FilmstripLens, LensAssignments } from "../wizard/records";
import { FilmstripPage } from "./FilmstripPage";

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

const KEY = "filmstrip-lens-assignments";

function setup(lenses: FilmstripLens[], assignments: LensAssignments = {}, saveFailure?: string) {
  const fake = createFakeHost();
  fake.handle("save_lens_preset", (args) => {
    if (saveFailure) throw saveFailure;
    return { ...(args.preset as object), id: "/presets/lens_saved.txt" };
  });
  const asked: unknown[] = [];
  fake.handle("load_lens_presets", () => []);
  fake.handle("get_usage_store", () => EMPTY_USAGE_STORE);
  fake.handle("debug_log", () => null);
  fake.handle("generate_previews", () => ({}));
  fake.handleShell("dialog_ask", (args) => {
    asked.push(args);
    return true;
  });
  const platform = createPlatform(fake.transport);
  const shell = { platform, log: createDebugLogClient(platform, { log() {}, warn() {}, error() {} }), events: createPageEvents((run) => run()) };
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
  return { asked, onComplete };
}

const wait = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));
const header = () => document.querySelector(".filmstrip-header__line")!.textContent;
const tile = (index: number) => document.querySelector(`[data-frame-index="${index}"]`)!;
const stored = () => JSON.parse(window.localStorage.getItem(KEY) ?? "null");

afterEach(() => window.localStorage.clear());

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
    expect(asked).toEqual([{ message: "Remove lens assignments from all 1 frame?", title: "Clear All Assignments", kind: "warning" }]);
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

  it("shows a failed preset save as an error and still puts the typed lens on the roll", async () => {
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
    expect(screen.getByText("Pentax 50mm f/1.4", { selector: ".filmstrip-lens-card__name" })).toBeTruthy();
  });
});
