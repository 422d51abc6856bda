// The lens classes of the "My Lenses" sidebar: prime or zoom, and a focal-length class read
// from the decimal number at the start of the minimum focal length (so 85.5 mm is telephoto).
import type { LensPreset } from "../../bridge/records";
import { isZoomRange } from "../../lib/lensForm";

export type LensTypeFilter = "all" | "prime" | "zoom";
export type SidebarFocalClass = "wide" | "standard" | "telephoto";

export const SIDEBAR_FOCAL_CLASSES: readonly { value: SidebarFocalClass; label: string }[] = [
  { value: "wide", label: "Wide (< 35mm)" },
  { value: "standard", label: "Standard (35-85mm)" },
  { value: "telephoto", label: "Telephoto (> 85mm)" },
];

export const SIDEBAR_LENS_TYPES: readonly { value: "prime" | "zoom"; label: string }[] = [
  { value: "prime", label: "Prime" },
  { value: "zoom", label: "Zoom" },
];

type Lens = Pick<LensPreset, "focal_min" | "focal_max">;

export function sidebarLensType(preset: Lens): "prime" | "zoom" {
  return isZoomRange(preset.focal_min, preset.focal_max) ? "zoom" : "prime";
}

/** The class of the decimal number the minimum focal length begins with; none without one. */
export function sidebarFocalClass(focalMin: string | null | undefined): SidebarFocalClass | null {
  const match = /^\s*(\d+(\.\d*)?|\.\d+)/.exec(focalMin ?? "");
  if (!match) return null;
  const focal = Number.parseFloat(match[1]);
  if (focal < 35) return "wide";
  if (focal <= 85) return "standard";
  return "telephoto";
}

/** The presets that pass the type filter and the chosen focal classes (none chosen: all). */
export function filterSidebarPresets<T extends Lens>(
  presets: readonly T[],
  type: LensTypeFilter,
  classes: ReadonlySet<SidebarFocalClass>,
): T[] {
  return presets.filter((preset) => {
    if (type !== "all" && sidebarLensType(preset) !== type) return false;
    if (classes.size === 0) return true;
    const focalClass = sidebarFocalClass(preset.focal_min);
    return focalClass !== null && classes.has(focalClass);
  });
}

/** The chips of each group that some stored preset qualifies for, in the group's order. */
export function sidebarFilterOptions(presets: readonly Lens[]) {
  const types = new Set(presets.map(sidebarLensType));
  const classes = new Set(presets.map((p) => sidebarFocalClass(p.focal_min)));
  return {
    types: SIDEBAR_LENS_TYPES.filter((option) => types.has(option.value)),
    focalClasses: SIDEBAR_FOCAL_CLASSES.filter((option) => classes.has(option.value)),
  };
}
