// What the two My Lenses lists share: the step's sidebar and the roll panel's drawer pick
// stored lenses from the same search and usage sections, and their cards start alike.
import { useMemo } from "react";
import type { LensPreset, PresetKind, UsageStore } from "../../bridge/records";
import { lensIconAsset } from "../../presets/presetIcons";
import { lensSearchFields, matchesPresetSearch, searchPresets } from "../../presets/presetSearch";
import { buildPresetSections } from "../../presets/presetSections";
import { lensUsageKey } from "../../presets/usageKeys";
import { PresetMarks } from "../../ui/presets/PresetMarks";

/** Whom a list's usage sections and marks are for: the store, the roll's camera, the pin toggle. */
export interface LensUsage {
  usage: UsageStore;
  cameraKey: string;
  cameraName: string;
  onTogglePin: (kind: PresetKind, key: string) => void;
}

/** The candidates matching `search`, best match first (all of them, in order, without one),
 * and those in the usage sections of My Lenses. */
export function useLensSections(
  candidates: readonly LensPreset[],
  search: string,
  { usage, cameraKey, cameraName }: Omit<LensUsage, "onTogglePin">,
) {
  const matches = useMemo(
    () =>
      searchPresets(
        candidates.filter((preset) => matchesPresetSearch(search, lensSearchFields(preset))),
        search,
        lensSearchFields,
      ),
    [candidates, search],
  );
  const sections = useMemo(
    () => buildPresetSections(matches, lensUsageKey, usage, "lens", { cameraKey, cameraName }),
    [matches, usage, cameraKey, cameraName],
  );
  return { matches, sections };
}

/** A lens card's start: its pin and usage marks, then the lens's icon in `iconClassName`. */
export function LensCardLead({
  preset,
  iconClassName,
  usage,
  cameraKey,
  onTogglePin,
}: { preset: LensPreset; iconClassName: string } & Omit<LensUsage, "cameraName">) {
  return (
    <>
      <PresetMarks
        kind="lens"
        presetKey={lensUsageKey(preset)}
        usage={usage}
        onTogglePin={onTogglePin}
        cameraKey={cameraKey}
      />
      <span className={iconClassName}>
        <img src={lensIconAsset(preset.icon, preset.focal_min)} alt="" />
      </span>
    </>
  );
}
