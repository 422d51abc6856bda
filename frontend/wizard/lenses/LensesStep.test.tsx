import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { LensPreset } from "../../bridge/records";
import { EMPTY_USAGE_STORE } from "../../presets/presetSections";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost } from "../../testing/fakeHost";
import type { LensData } from "../../models/records";
import { quietShell } from "../testShell";
import { storedLens } from "./lensFixtures";
import { LensesStep } from "./LensesStep";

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
  const shell = quietShell(fake);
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
const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label, { exact: false }), { target: { value } });
const continueButton = () => document.querySelector<HTMLButtonElement>(".lenses-step__continue")!;
const nameBox = () => screen.getByPlaceholderText("Lens name") as HTMLInputElement;
/** Types each field's value into the single-lens form, by the field's label. */
const fill = (fields: Record<string, string>) => Object.entries(fields).forEach(([label, value]) => type(label, value));
const canonFd = {
  "Manufacturer *": "Canon",
  Model: "FD",
  "Min Focal Length (mm) *": "50",
  "Max Aperture (f/) *": "1.8",
};
const chooseSingle = async () => {
  fireEvent.click(screen.getByText("Single Lens", { selector: ".lenses-mode-card__title" }));
  await flush();
};
const loadPreset = (title: string) =>
  fireEvent.click(screen.getByText(title, { selector: ".lens-sidebar-card__title" }));
const press = async (name: string) => {
  fireEvent.click(screen.getByRole("button", { name }));
  await flush();
};
const carryOn = async () => {
  fireEvent.click(continueButton());
  await flush();
};
/** The single lens the step handed over on its first completion. */
const handedLens = (onComplete: ReturnType<typeof vi.fn>) => (onComplete.mock.calls[0][0] as LensData).singleLens!;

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
    const { onComplete } = setup([
      storedLens("Sigma 85", {
        lens_name: "Sigma Art 85mm",
        manufacturer: "Sigma",
        model: "Sigma Art",
        focal_min: "85",
        aperture_max: "1.4",
      }),
    ]);
    await chooseSingle();
    expect(continueButton().disabled).toBe(true);
    loadPreset("Sigma Art 85mm");
    expect(continueButton().textContent).toBe("Apply to All 2 Frames →");
    await carryOn();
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

  it("names the lens after the preset loaded last, never after the one loaded before it", async () => {
    const { onComplete } = setup([
      storedLens("Sigma Zoom", {
        manufacturer: "Sigma",
        model: "Art",
        focal_min: "24",
        focal_max: "70",
        aperture_max: "2.8",
      }),
      storedLens("Helios 44-2", { manufacturer: "KMZ", focal_min: "58" }),
    ]);
    await chooseSingle();
    loadPreset("Sigma Zoom");
    loadPreset("Helios 44-2");
    await carryOn();
    const single = handedLens(onComplete);
    expect(single).toMatchObject({
      name: "Helios 44-2",
      lensName: "Helios 44-2",
      manufacturer: "KMZ",
      focalMin: "58",
      focalMax: "58",
    });
    expect("presetName" in single).toBe(false);
  });

  it("carries a loaded preset to the per-frame page under its stored name", async () => {
    setup([storedLens("My Summicron", { manufacturer: "Leica", model: "Summicron", focal_min: "35" })]);
    await chooseSingle();
    loadPreset("My Summicron");
    await press("Multiple Lenses");
    const frames = JSON.parse(window.localStorage.getItem("filmstrip-lens-assignments")!);
    expect([frames["0"].name, frames["1"].name]).toEqual(["My Summicron", "My Summicron"]);
  });

  it.each([
    ["the composed name", null, "Canon FD 50mm ƒ/1.8"],
    ["a name of the user's", "My Fifty", "My Fifty"],
  ])(
    "hands a lens saved with Save Lens on under %s, as if Save Lens had not been pressed",
    async (_, typedName, expected) => {
      const fillForm = async () => {
        await chooseSingle();
        fill(canonFd);
        if (typedName) fireEvent.change(nameBox(), { target: { value: typedName } });
      };
      const unsaved = setup([]);
      await fillForm();
      await carryOn();
      cleanup();
      const saved = setup([]);
      await fillForm();
      await press("Save Lens");
      expect(saved.saved[0].name).toBe(expected);
      await carryOn();
      const names = [unsaved, saved].map(({ onComplete }) => handedLens(onComplete).name);
      expect(names).toEqual([expected, expected]);
    },
  );

  it("hands a returned lens on again under the name it had, a typed one too", async () => {
    const { onComplete } = setup([]);
    await chooseSingle();
    fill(canonFd);
    fireEvent.change(nameBox(), { target: { value: "My Fifty" } });
    await carryOn();
    const first = onComplete.mock.calls[0][0] as LensData;
    expect(first.singleLens).toMatchObject({ name: "My Fifty", presetName: "My Fifty" });
    cleanup();
    const again = setup([], first);
    await carryOn();
    expect(handedLens(again.onComplete)).toEqual(first.singleLens);
  });

  it("says at the field why a letter makes no number, and names a typed zoom by its ranges", async () => {
    const { onComplete, saved } = setup([]);
    await chooseSingle();
    fill({ "Manufacturer *": "Sigma", Model: "Art" });
    fireEvent.click(screen.getByLabelText("Zoom lens"));
    type("Min Focal Length (mm) *", "24");
    type("Min Focal Length (mm) *", "24a");
    const focal = screen.getByLabelText("Min Focal Length (mm) *") as HTMLInputElement;
    expect(focal.value).toBe("24a");
    expect(focal.getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByRole("alert").textContent).toBe(
      "Expected a decimal number of millimetres from 1/4294967295 to 4294967295",
    );
    type("Min Focal Length (mm) *", "24");
    expect(screen.queryByRole("alert")).toBeNull();
    fill({ "Max Focal Length (mm)": "70", "Max Aperture (f/) *": "2.8", "Min Aperture (f/)": "4" });
    expect(nameBox().value).toBe("Sigma Art 24-70mm ƒ/2.8-4");
    await press("Save Lens");
    expect(saved[0]).toMatchObject({
      name: "Sigma Art 24-70mm ƒ/2.8-4",
      focal_min: "24",
      focal_max: "70",
      aperture_min: "4",
      icon: "lenses/lens-wide.svg",
    });
    expect(saved[0].id).toMatch(/^lens_\d+$/);
    await carryOn();
    expect(handedLens(onComplete)).toMatchObject({ focalMax: "70", apertureMin: "4", model: "Art" });
  });

  it("asks before a named lens overwrites the stored one of that name, then saves it under that id", async () => {
    const { onComplete, saved } = setup([
      storedLens("Pentax SMC 50mm ƒ/1.7", {
        id: "/presets/lens_Pentax.txt",
        lens_name: "Pentax SMC",
        manufacturer: "Pentax",
        model: "SMC",
        aperture_max: "1.7",
        icon: "lenses/tlr.svg",
      }),
    ]);
    await chooseSingle();
    loadPreset("Pentax SMC");
    type("Serial (optional)", "123");
    fireEvent.click(screen.getByRole("button", { name: "Save as New Lens" }));
    expect(nameBox().value).toBe("Pentax SMC 50mm ƒ/1.7");
    await carryOn();
    const question = screen.getByRole("dialog", { name: "Update Existing Lens?" });
    expect(
      within(question).getByText('A lens named "Pentax SMC 50mm ƒ/1.7" already exists in My Lenses. Update it?'),
    ).toBeTruthy();
    expect(onComplete).not.toHaveBeenCalled();
    fireEvent.click(within(question).getByRole("button", { name: "Update" }));
    await flush();
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({
      id: "/presets/lens_Pentax.txt",
      icon: "lenses/tlr.svg",
      lens_serial: "123",
      created: "2026-01-01T00:00:00Z",
    });
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("carries a complete form to every frame of the per-frame page", async () => {
    setup([]);
    await chooseSingle();
    fill({ "Manufacturer *": "Canon", "Min Focal Length (mm) *": "50", "Max Aperture (f/) *": "1.8" });
    await press("Multiple Lenses");
    expect(document.getElementById("filmstrip-page-root")).toBeTruthy();
    expect(screen.getByText(/2\/2 assigned$/)).toBeTruthy();
    expect(JSON.parse(window.localStorage.getItem("filmstrip-lens-assignments")!)["1"].name).toBe("Canon 50mm ƒ/1.8");
  });

  it("updates a loaded preset under its id and icon; a preset it saved is later updated in its own file", async () => {
    const { saved } = setup([
      storedLens("Old", { manufacturer: "Leica", model: "Summicron", focal_min: "35", icon: "lenses/tlr.svg" }),
    ]);
    await chooseSingle();
    loadPreset("Old");
    type("Serial (optional)", "42");
    await press("Update Lens Preset");
    expect(saved[0]).toMatchObject({
      id: "/presets/lens_Old.txt",
      name: "Old",
      icon: "lenses/tlr.svg",
      lens_serial: "42",
      focal_max: "35",
    });

    // A new preset from the box, loaded again and updated: the stored file's id goes out.
    type("Serial (optional)", "43");
    fireEvent.click(screen.getByRole("button", { name: "Save as New Lens" }));
    fireEvent.change(nameBox(), { target: { value: "Second" } });
    await press("Save Lens");
    expect(saved[1].id).toMatch(/^lens_\d+$/);
    loadPreset("Second");
    type("Serial (optional)", "44");
    await press("Update Lens Preset");
    expect(saved[2]).toMatchObject({ id: "/presets/lens_Second.txt", lens_serial: "44" });
  });

  it("shows a failed update in the error alert", async () => {
    setup([storedLens("Old", { manufacturer: "Leica" })], null, "disk full");
    await chooseSingle();
    loadPreset("Old");
    type("Serial (optional)", "42");
    await press("Update Lens Preset");
    expect(screen.getByRole("dialog", { name: "Error" }).textContent).toContain(
      "Failed to update lens preset: disk full",
    );
  });
});
