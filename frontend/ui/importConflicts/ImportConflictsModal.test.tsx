import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { BackupConflict, BackupInvalid, PresetKind } from "../../bridge/records";
import { chooseDecision, initialDecisions } from "./decisions";
import { ImportConflictsModal } from "./ImportConflictsModal";
import { presetDetailLines, presetTitle } from "./presetText";

const conflict = (kind: PresetKind, index: number, incoming: object = {}): BackupConflict => ({
  kind,
  incoming_index: index,
  incoming: incoming as Record<string, unknown>,
  existing: incoming as Record<string, unknown>,
});

describe("preset texts", () => {
  it.each<[PresetKind, Record<string, unknown> | null, string]>([
    ["camera", null, "Unknown preset"],
    ["camera", { manufacturer: "Nikon", model: "F3" }, "Nikon F3"],
    ["camera", { model: "F3" }, "Unknown F3"],
    ["film", { manufacturer: "Kodak", film_name: "Portra 400" }, "Kodak Portra 400"],
    ["film", { manufacturer: "Kodak", name: "My Portra" }, "Kodak My Portra"],
    ["film", {}, "Unknown Unknown"],
    ["lens", { lens_name: "Nikkor 50mm", name: "N50" }, "Nikkor 50mm"],
    ["lens", { name: "N50" }, "N50"],
    ["lens", {}, "Unknown lens"],
  ])("%s %j is titled %s", (kind, preset, title) => {
    expect(presetTitle(kind, preset)).toBe(title);
  });

  it.each<[PresetKind, Record<string, unknown>, string[]]>([
    [
      "camera",
      { serial: "123", film_format: "35mm", supported_frame_sizes: [] },
      ["Serial: 123", "Format: 35mm", "Frames: None"],
    ],
    ["camera", { supported_frame_sizes: ["24x36", "18x24"] }, ["Frames: 24x36, 18x24"]],
    ["camera", { serial: "" }, []],
    [
      "film",
      { iso: "400", format: "120", film_stock_type: "color_negative" },
      ["ISO: 400", "Format: 120", "Type: color_negative"],
    ],
    [
      "lens",
      { focal_min: "50", focal_max: "50", aperture_max: "1.4", aperture_min: "16" },
      ["Focal: 50mm", "Aperture: ƒ/1.4–ƒ/16"],
    ],
    [
      "lens",
      {
        manufacturer: "Zeiss",
        model: "Planar",
        focal_min: "24",
        focal_max: "70",
        aperture_max: "2.8",
        lens_serial: "S1",
      },
      ["Maker: Zeiss", "Model: Planar", "Focal: 24-70mm", "Aperture: ƒ/2.8", "Serial: S1"],
    ],
    ["lens", { focal_max: "70", aperture_min: "4" }, []],
  ])("%s %j details", (kind, preset, lines) => {
    expect(presetDetailLines(kind, preset)).toEqual(lines);
  });
});

describe("decisions", () => {
  it("start as skip in conflict order and move a changed one to the end", () => {
    const conflicts = [conflict("camera", 0), conflict("film", 2), conflict("lens", 1)];
    let list = initialDecisions(conflicts);
    expect(list.map((d) => `${d.kind}:${d.incoming_index}:${d.action}`)).toEqual([
      "camera:0:skip",
      "film:2:skip",
      "lens:1:skip",
    ]);
    list = chooseDecision(list, conflicts[0], "replace");
    list = chooseDecision(list, conflicts[1], "add");
    list = chooseDecision(list, conflicts[0], "skip");
    expect(list.map((d) => `${d.kind}:${d.incoming_index}:${d.action}`)).toEqual([
      "lens:1:skip",
      "film:2:add",
      "camera:0:skip",
    ]);
  });
});

describe("ImportConflictsModal", () => {
  const conflicts = [
    conflict("camera", 0, { manufacturer: "Nikon", model: "F3" }),
    conflict("film", 1, { manufacturer: "Kodak", film_name: "Gold" }),
  ];
  const invalid: BackupInvalid[] = [
    { kind: "lens", incoming_index: 3, incoming: { name: "Mystery" }, reason: "Missing lens name" },
  ];

  it("shows the counts and skipped items, and hands over the decisions in last-changed order", () => {
    const onConfirm = vi.fn();
    render(
      <ImportConflictsModal isOpen onClose={() => {}} conflicts={conflicts} invalid={invalid} onConfirm={onConfirm} />,
    );
    expect(screen.getByText("2 conflicts need a decision.")).toBeTruthy();
    expect(screen.getByText("1 item will be skipped due to missing data.")).toBeTruthy();
    expect(screen.getByText("Missing lens name")).toBeTruthy();
    fireEvent.click(screen.getAllByLabelText("Replace Existing")[0]);
    fireEvent.click(screen.getByText("Apply Import"));
    expect(onConfirm).toHaveBeenCalledWith([
      { kind: "film", incoming_index: 1, action: "skip" },
      { kind: "camera", incoming_index: 0, action: "replace" },
    ]);
  });

  it("counts one conflict and several skipped items in the number's own form", () => {
    render(
      <ImportConflictsModal
        isOpen
        onClose={() => {}}
        conflicts={conflicts.slice(0, 1)}
        invalid={[invalid[0], { ...invalid[0], incoming_index: 4 }]}
        onConfirm={() => {}}
      />,
    );
    expect(screen.getByText("1 conflict needs a decision.")).toBeTruthy();
    expect(screen.getByText("2 items will be skipped due to missing data.")).toBeTruthy();
  });

  it("starts again from skip when reopened", () => {
    const onConfirm = vi.fn();
    const view = (open: boolean) => (
      <ImportConflictsModal isOpen={open} onClose={() => {}} conflicts={conflicts} invalid={[]} onConfirm={onConfirm} />
    );
    const { rerender } = render(view(true));
    fireEvent.click(screen.getAllByLabelText("Add Anyway")[1]);
    rerender(view(false));
    rerender(view(true));
    fireEvent.click(screen.getByText("Apply Import"));
    expect(onConfirm).toHaveBeenCalledWith([
      { kind: "camera", incoming_index: 0, action: "skip" },
      { kind: "film", incoming_index: 1, action: "skip" },
    ]);
  });
});
