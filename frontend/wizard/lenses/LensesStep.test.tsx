import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import type { LensPreset } from "../../bridge/records";
import { EMPTY_USAGE_STORE } from "../../presets/presetSections";
import { createDebugLogClient } from "../../shell/debugLogClient";
import { createPageEvents } from "../../shell/pageEvents";
import { ShellContext } from "../../shell/ShellContext";
import { createFakeHost } from "../../testing/fakeHost";
import type { LensData } from "../records";
import { LensesStep } from "./LensesStep";

const stored = (fields: Partial<LensPreset>): LensPreset => ({
  id: "/presets/lens_x.txt",
  name: "X",
  lens_name: "X",
  manufacturer: null,
  model: null,
  focal_min: "50",
  focal_max: null,
  focal_length_35mm: null,
  aperture_max: "2",
  aperture_min: null,
  lens_serial: null,
  icon: null,
  created: "2026-01-01T00:00:00Z",
  modified: "2026-01-01T00:00:00Z",
  ...fields,
});

function setup(presets: LensPreset[], initialData: LensData | null = null, failure?: string) {
  const fake = createFakeHost();
  const saved: LensPreset[] = [];
  fake.handle("load_lens_presets", () => presets);
  fake.handle("get_usage_store", () => EMPTY_USAGE_STORE);
  fake.handle("debug_log", () => null);
  fake.handle("generate_previews", () => ({}));
  fake.handle("save_lens_preset", (args) => {
    const preset = args.preset as LensPreset;
    if (failure) throw failure;
    saved.push(preset);
    return { ...preset, id: preset.id.startsWith("/") ? preset.id : `/presets/lens_${preset.name}.txt` };
  });
  const platform = createPlatform(fake.transport);
  const shell = { platform, log: createDebugLogClient(platform, { log() {}, warn() {}, error() {} }), events: createPageEvents((run) => run()) };
  const onComplete = vi.fn();
  render(
    <ShellContext.Provider value={shell}>
      <LensesStep
        photos={["/r/a.jpg", "/r/b.jpg"]}
        method="manual"
        filmData={{ manufacturer: "Kodak", film_name: "Gold", iso: "200", format: "35mm", film_stock_type: "" }}
        cameraData={{ manufacturer: "Nikon", model: "F3", serial: "", camera_type: "35mm", supported_frame_sizes: [] }}
        initialData={initialData}
        onBack={() => {}}
        onComplete={onComplete}
        transitionDirection="forward"
        animateBottomNav={false}
      />
    </ShellContext.Provider>,
  );
  return { fake, saved, onComplete };
}

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label, { exact: false }), { target: { value } });
const continueButton = () => document.querySelector<HTMLButtonElement>(".lenses-step__continue")!;

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe("LensesStep", () => {
  it("hands over no lens in mode none, whatever the form held", async () => {
    const { onComplete } = setup([]);
    fireEvent.click(continueButton());
    expect(onComplete).toHaveBeenCalledWith({ mode: "none", availableLenses: [], lensAssignments: {} });
  });

  it("hands over a stored prime loaded from My Lenses with the make off its model", async () => {
    const { onComplete } = setup([stored({ name: "Sigma 85", lens_name: "Sigma Art 85mm", manufacturer: "Sigma", model: "Sigma Art", focal_min: "85", aperture_max: "1.4" })]);
    fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
    await flush();
    expect(continueButton().disabled).toBe(true);
    fireEvent.click(screen.getByText("Sigma Art 85mm", { selector: ".lens-sidebar-card__title" }));
    expect(continueButton().textContent).toBe("Apply to All 2 Frames →");
    fireEvent.click(continueButton());
    await flush();
    const lensData = onComplete.mock.calls[0][0] as LensData;
    expect(lensData.mode).toBe("single");
    expect(lensData.singleLens).toMatchObject({
      name: "Sigma Art 85mm ƒ/1.4",
      lensName: "Sigma Art 85mm",
      model: "Art",
      focalMin: "85",
      focalMax: "85",
      apertureMin: "1.4",
      presetName: "Sigma Art 85mm ƒ/1.4",
    });
  });

  it("refuses a letter in a number field and names a typed zoom by its ranges", async () => {
    const { onComplete, saved } = setup([]);
    fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
    type("Manufacturer *", "Sigma");
    type("Model", "Art");
    fireEvent.click(screen.getByLabelText("Zoom lens"));
    type("Min Focal Length (mm) *", "24");
    type("Min Focal Length (mm) *", "24a");
    expect((screen.getByLabelText("Min Focal Length (mm) *") as HTMLInputElement).value).toBe("24");
    type("Max Focal Length (mm)", "70");
    type("Max Aperture (f/) *", "2.8");
    type("Min Aperture (f/)", "4");
    expect((screen.getByPlaceholderText("Lens name") as HTMLInputElement).value).toBe("Sigma Art 24-70mm ƒ/2.8-4");
    fireEvent.click(screen.getByRole("button", { name: "Save Lens" }));
    await flush();
    expect(saved[0]).toMatchObject({ name: "Sigma Art 24-70mm ƒ/2.8-4", focal_min: "24", focal_max: "70", aperture_min: "4", icon: "lenses/lens-wide.svg" });
    expect(saved[0].id).toMatch(/^lens_\d+$/);
    fireEvent.click(continueButton());
    await flush();
    expect((onComplete.mock.calls[0][0] as LensData).singleLens).toMatchObject({ focalMax: "70", apertureMin: "4", model: "Art" });
  });

  it("asks before a named lens overwrites the stored one of that name, then saves it under that id", async () => {
    const { onComplete, saved } = setup([stored({ id: "/presets/lens_Pentax.txt", name: "Pentax SMC 50mm ƒ/1.7", lens_name: "Pentax SMC", manufacturer: "Pentax", model: "SMC", focal_min: "50", aperture_max: "1.7", icon: "lenses/tlr.svg" })]);
    fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
    await flush();
    fireEvent.click(screen.getByText("Pentax SMC", { selector: ".lens-sidebar-card__title" }));
    type("Serial (optional)", "123");
    fireEvent.click(screen.getByRole("button", { name: "Save as New Lens" }));
    expect((screen.getByPlaceholderText("Lens name") as HTMLInputElement).value).toBe("Pentax SMC 50mm ƒ/1.7");
    fireEvent.click(continueButton());
    await flush();
    const question = screen.getByRole("dialog", { name: "Update Existing Lens?" });
    expect(within(question).getByText('A lens named "Pentax SMC 50mm ƒ/1.7" already exists in My Lenses. Update it?')).toBeTruthy();
    expect(onComplete).not.toHaveBeenCalled();
    fireEvent.click(within(question).getByRole("button", { name: "Update" }));
    await flush();
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({ id: "/presets/lens_Pentax.txt", icon: "lenses/tlr.svg", lens_serial: "123", created: "2026-01-01T00:00:00Z" });
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("carries a complete form to every frame of the per-frame page", async () => {
    setup([]);
    fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
    type("Manufacturer *", "Canon");
    type("Min Focal Length (mm) *", "50");
    type("Max Aperture (f/) *", "1.8");
    fireEvent.click(screen.getByRole("button", { name: "Multiple Lenses" }));
    await flush();
    expect(document.getElementById("filmstrip-page-root")).toBeTruthy();
    expect(screen.getByText(/2\/2 assigned$/)).toBeTruthy();
    expect(JSON.parse(window.localStorage.getItem("filmstrip-lens-assignments")!)["1"].name).toBe("Canon 50mm f/1.8");
  });

  it("updates a loaded preset under its id and icon; a preset it saved is later updated in its own file", async () => {
    const { saved } = setup([stored({ id: "/presets/lens_Old.txt", name: "Old", lens_name: "Old", manufacturer: "Leica", model: "Summicron", focal_min: "35", aperture_max: "2", icon: "lenses/tlr.svg" })]);
    fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
    await flush();
    fireEvent.click(screen.getByText("Old", { selector: ".lens-sidebar-card__title" }));
    type("Serial (optional)", "42");
    fireEvent.click(screen.getByRole("button", { name: "Update Lens Preset" }));
    await flush();
    expect(saved[0]).toMatchObject({ id: "/presets/lens_Old.txt", name: "Old", icon: "lenses/tlr.svg", lens_serial: "42", focal_max: "35" });

    // A new preset from the box, loaded again and updated: the stored file's id goes out.
    type("Serial (optional)", "43");
    fireEvent.click(screen.getByRole("button", { name: "Save as New Lens" }));
    fireEvent.change(screen.getByPlaceholderText("Lens name"), { target: { value: "Second" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Lens" }));
    await flush();
    expect(saved[1].id).toMatch(/^lens_\d+$/);
    fireEvent.click(screen.getByText("Second", { selector: ".lens-sidebar-card__title" }));
    type("Serial (optional)", "44");
    fireEvent.click(screen.getByRole("button", { name: "Update Lens Preset" }));
    await flush();
    expect(saved[2]).toMatchObject({ id: "/presets/lens_Second.txt", lens_serial: "44" });
  });

  it("shows a failed update in the error alert", async () => {
    setup([stored({ name: "Old", lens_name: "Old", manufacturer: "Leica" })], null, "disk full");
    fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
    await flush();
    fireEvent.click(screen.getByText("Old", { selector: ".lens-sidebar-card__title" }));
    type("Serial (optional)", "42");
    fireEvent.click(screen.getByRole("button", { name: "Update Lens Preset" }));
    await flush();
    expect(screen.getByRole("dialog", { name: "Error" }).textContent).toContain("Failed to update lens preset: disk full");
  });
});
