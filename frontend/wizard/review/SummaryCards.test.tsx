import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FilmstripLens, LensData } from "../../models/records";
import { SummaryCards } from "./SummaryCards";

// Two copies of one lens model on the roll, told apart by their presets: one label, two lines.
const copy = (id: string): FilmstripLens => ({
  id,
  name: "Nikkor 50mm",
  lens_name: "Nikkor 50mm",
  manufacturer: "Nikon",
  model: "Nikkor",
  focalMin: "50",
  apertureMax: "1.8",
  lensSerial: "",
  icon: "lenses/lens-prime.svg",
});

const lensData = (assignments: Record<string, FilmstripLens>): LensData => ({
  mode: "multiple",
  availableLenses: [copy("/presets/a.txt"), copy("/presets/b.txt")],
  lensAssignments: assignments,
});

const lines = () =>
  [...document.querySelectorAll("#review-summary-lenses .review-summary-box__detail")].map((el) => el.textContent);

afterEach(() => vi.restoreAllMocks());

describe("the lenses summary", () => {
  it("lists two lenses of the same label as two lines, and follows their counts", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const props = { photoCount: 3, filmData: null, cameraData: null, destinationSettings: null };
    const a = copy("/presets/a.txt");
    const b = copy("/presets/b.txt");
    const { rerender } = render(<SummaryCards {...props} lensData={lensData({ "0": a, "1": a, "2": b })} />);
    expect(lines()).toEqual(["Nikon Nikkor (50mm • f/1.8) (2 photos)", "Nikon Nikkor (50mm • f/1.8) (1 photo)"]);
    rerender(<SummaryCards {...props} lensData={lensData({ "0": b, "1": b, "2": a })} />);
    expect(lines()).toEqual(["Nikon Nikkor (50mm • f/1.8) (2 photos)", "Nikon Nikkor (50mm • f/1.8) (1 photo)"]);
    expect(errors.mock.calls.map((call) => String(call[0]))).not.toContainEqual(expect.stringContaining("same key"));
  });

  it("says how many frames have no lens, under the lenses of the others", () => {
    const props = { photoCount: 5, filmData: null, cameraData: null, destinationSettings: null };
    const a = copy("/presets/a.txt");
    render(<SummaryCards {...props} lensData={lensData({ "0": a, "2": a })} />);
    expect(lines()).toEqual(["Nikon Nikkor (50mm • f/1.8) (2 photos)", "No lens (3 photos)"]);
  });
});
