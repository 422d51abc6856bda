// How one incoming or stored preset reads in the conflicts dialog: a title and its details.
import type { PresetKind } from "../../bridge/records";

type Preset = Record<string, unknown> | null | undefined;

const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

export function presetTitle(kind: PresetKind, preset: Preset): string {
  if (!preset) return "Unknown preset";
  if (kind === "camera") {
    return `${text(preset.manufacturer) ?? "Unknown"} ${text(preset.model) ?? "Unknown"}`.trim();
  }
  if (kind === "film") {
    const name = text(preset.film_name) ?? text(preset.name) ?? "Unknown";
    return `${text(preset.manufacturer) ?? "Unknown"} ${name}`.trim();
  }
  return text(preset.lens_name) ?? text(preset.name) ?? "Unknown lens";
}

function lensFocal(preset: Record<string, unknown>): string | undefined {
  const min = text(preset.focal_min);
  if (!min) return undefined;
  const max = text(preset.focal_max);
  return max && max !== min ? `${min}-${max}mm` : `${min}mm`;
}

function lensAperture(preset: Record<string, unknown>): string | undefined {
  const widest = text(preset.aperture_max);
  if (!widest) return undefined;
  const atLong = text(preset.aperture_min);
  return atLong && atLong !== widest ? `ƒ/${widest}–ƒ/${atLong}` : `ƒ/${widest}`;
}

export function presetDetailLines(kind: PresetKind, preset: Preset): string[] {
  if (!preset) return [];
  const lines: [string, string | undefined][] =
    kind === "camera"
      ? [
          ["Serial: ", text(preset.serial)],
          ["Format: ", text(preset.film_format)],
          [
            "Frames: ",
            Array.isArray(preset.supported_frame_sizes) ? preset.supported_frame_sizes.join(", ") || "None" : undefined,
          ],
        ]
      : kind === "film"
        ? [
            ["ISO: ", text(preset.iso)],
            ["Format: ", text(preset.format)],
            ["Type: ", text(preset.film_stock_type)],
          ]
        : [
            ["Maker: ", text(preset.manufacturer)],
            ["Model: ", text(preset.model)],
            ["Focal: ", lensFocal(preset)],
            ["Aperture: ", lensAperture(preset)],
            ["Serial: ", text(preset.lens_serial)],
          ];
  return lines.flatMap(([label, value]) => (value === undefined ? [] : [label + value]));
}
