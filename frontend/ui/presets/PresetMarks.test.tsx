import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { UsageStore } from "../../bridge/records";
import { PresetMarks } from "./PresetMarks";
import { PresetSectionHeader } from "./PresetSectionHeader";

const entry = (count: number) => ({ count, last_used: "2026-01-01T00:00:00+00:00" });
const USAGE: UsageStore = {
  version: 1,
  pinned: { film: ["pinned-twice"], lens: ["p"] },
  usage: { film: { "pinned-twice": entry(2), twice: entry(2), once: entry(1), many: entry(7) }, lens: { r: entry(1) } },
  camera_lens: { cam: { r: entry(1) } },
};

function card(props: Partial<Parameters<typeof PresetMarks>[0]>) {
  const onCard = vi.fn();
  const onTogglePin = vi.fn();
  const view = render(
    <div className="preset-card" onClick={onCard} onMouseDown={onCard}>
      <PresetMarks kind="film" presetKey="" usage={USAGE} onTogglePin={onTogglePin} {...props} />
    </div>,
  );
  return { view, onCard, onTogglePin };
}

describe("PresetMarks", () => {
  it("draws nothing for an empty key", () => {
    const { view } = card({ presetKey: "" });
    expect(view.container.querySelector(".preset-marks")).toBeNull();
  });

  it.each([
    ["used twice", "film", "twice", undefined, "Frequently used (2 times)", "preset-marks__star"],
    ["used many times", "film", "many", undefined, "Frequently used (7 times)", "preset-marks__star"],
    [
      "recent with the camera",
      "lens",
      "r",
      "cam",
      "Recently used with this camera",
      "preset-marks__star preset-marks__star--recent",
    ],
  ] as const)("stars a preset %s", (_, kind, key, cameraKey, tooltip, className) => {
    card({ kind, presetKey: key, cameraKey });
    const star = screen.getByLabelText(tooltip);
    expect([star.textContent, star.getAttribute("title"), star.className]).toEqual(["★", tooltip, className]);
  });

  it.each([
    ["used once", "film", "once", undefined],
    ["pinned and used twice", "film", "pinned-twice", undefined],
    ["used with another camera", "lens", "r", "other"],
    ["never used", "camera", "x", undefined],
  ] as const)("shows no star for a preset %s", (_, kind, key, cameraKey) => {
    const { view } = card({ kind, presetKey: key, cameraKey });
    expect(view.container.querySelector(".preset-marks__star")).toBeNull();
  });

  it.each([
    ["pinned-twice", true, "Unpin", "preset-marks__pin preset-marks__pin--active"],
    ["twice", false, "Pin to top", "preset-marks__pin"],
  ])("pin button of %s", (key, pressed, label, className) => {
    const { onCard, onTogglePin } = card({ presetKey: key });
    const pin = screen.getByRole("button", { name: label });
    expect([pin.getAttribute("aria-pressed"), pin.getAttribute("title"), pin.className]).toEqual([
      String(pressed),
      label,
      className,
    ]);
    fireEvent.mouseDown(pin);
    const click = fireEvent.click(pin);
    expect(click).toBe(false);
    expect(onTogglePin).toHaveBeenCalledWith("film", key);
    expect(onCard).not.toHaveBeenCalled();
  });

  it("keeps clicks on the marks from the card", () => {
    const { view, onCard } = card({ presetKey: "twice" });
    fireEvent.click(view.container.querySelector(".preset-marks__star")!);
    fireEvent.mouseDown(view.container.querySelector(".preset-marks")!);
    expect(onCard).not.toHaveBeenCalled();
  });
});

describe("PresetSectionHeader", () => {
  it.each([
    ["recent", "⟲", false],
    ["pinned", "", true],
    ["frequent", "★", false],
    ["all", null, false],
  ] as const)("tone %s", (tone, glyph, drawn) => {
    render(<PresetSectionHeader label="Some label" tone={tone} />);
    const header = screen.getByRole("separator", { name: "Some label" });
    expect(header.className).toBe(`preset-section-header preset-section-header--${tone}`);
    const mark = header.querySelector(".preset-section-header__glyph");
    expect(mark?.textContent ?? null).toBe(glyph);
    expect(mark?.getAttribute("aria-hidden") ?? null).toBe(glyph === null ? null : "true");
    expect(Boolean(mark?.querySelector("svg"))).toBe(drawn);
    expect(header.querySelectorAll(".preset-section-header__line")).toHaveLength(2);
    expect(header.querySelector(".preset-section-header__label")!.textContent).toBe(`${glyph ?? ""}Some label`);
  });

  it("has a compact form", () => {
    render(<PresetSectionHeader label="Pinned" tone="pinned" compact />);
    expect(screen.getByRole("separator").className).toContain("preset-section-header--compact");
  });
});
