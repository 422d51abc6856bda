// "My Cameras": the camera step's saved cameras as cards in usage sections, with a search,
// format chips (preset from the film's format), size chips, and a tab that widens the list.
import { useState } from "react";
import type { CameraPreset, PresetKind, UsageStore } from "../../bridge/records";
import { buildPresetSections } from "../../presets/presetSections";
import { cameraUsageKey } from "../../presets/usageKeys";
import { ChipRow, type Chip } from "../shared/ChipRow";
import { PresetSidebar } from "../shared/PresetSidebar";
import { useSidebarView } from "../shared/SidebarFrame";
import { SidebarCard } from "../shared/SidebarCard";
import { combineMakeModel } from "../../lib/paths";
import { ALL, cameraChipValues, cameraFormatChipLabel, formatFromFilm, visibleCameras } from "./myCamerasList";
import { UserText } from "../../ui/UserText";

export interface MyCamerasSidebarProps {
  /** Each stored format already reduced to its main format. */
  cameraPresets: readonly CameraPreset[];
  selectedCameraId: string | null;
  selectedFilmFormat: string | undefined;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  onLoadCamera: (preset: CameraPreset) => void;
  animate: boolean;
}

export function MyCamerasSidebar({
  cameraPresets,
  selectedCameraId,
  selectedFilmFormat,
  usage,
  onTogglePin,
  onLoadCamera,
  animate,
}: MyCamerasSidebarProps) {
  const view = useSidebarView();
  const searchQuery = view.searchQuery;
  const [formatFilter, setFormatFilterState] = useState(ALL);
  const [sizeFilter, setSizeFilter] = useState(ALL);

  const setFormatFilter = (value: string) => {
    if (value !== formatFilter) setSizeFilter(ALL);
    setFormatFilterState(value);
  };

  // The film's format picks the format chip when the list first holds a camera of it, and
  // again whenever the film's format or the number of cameras changes: adjusted while
  // drawing, so the chip is right on the first frame that shows the cards.
  const presetCount = cameraPresets.length;
  const [seen, setSeen] = useState<{ film: string | undefined; count: number } | null>(null);
  if (seen === null || seen.film !== selectedFilmFormat || seen.count !== presetCount) {
    setSeen({ film: selectedFilmFormat, count: presetCount });
    const preselected = formatFromFilm(selectedFilmFormat, cameraPresets);
    if (preselected !== null && preselected !== formatFilter) {
      setFormatFilterState(preselected);
      setSizeFilter(ALL);
    }
  }

  const chips = cameraChipValues(cameraPresets, formatFilter);
  const visible = visibleCameras(cameraPresets, { query: searchQuery, format: formatFilter, size: sizeFilter });
  const sections = buildPresetSections(visible, cameraUsageKey, usage, "camera");
  const measureKey = `${formatFilter}|${sizeFilter}|${presetCount}|${searchQuery}`;

  const formatChips: Chip[] = [
    { value: ALL, label: "All" },
    ...chips.formats.map((value) => ({ value, label: cameraFormatChipLabel(value) })),
  ];
  const sizeChips: Chip[] = [{ value: ALL, label: "All" }, ...chips.sizes.map((value) => ({ value, label: value }))];

  const filters = (
    <>
      <ChipRow
        idPrefix="camera-format-filter"
        caption="Film Format"
        chips={formatChips}
        active={formatFilter}
        measureKey={measureKey}
        onPick={setFormatFilter}
      />
      {formatFilter !== ALL && chips.sizes.length > 0 && (
        <ChipRow
          idPrefix="camera-sub-format-filter"
          caption="Size"
          chips={sizeChips}
          active={sizeFilter}
          measureKey={measureKey}
          onPick={setSizeFilter}
        />
      )}
    </>
  );

  return (
    <PresetSidebar
      prefix="camera"
      view={view}
      animate={animate}
      presetCount={presetCount}
      filters={filters}
      measureKey={measureKey}
      sections={sections}
      card={(preset) => (
        <SidebarCard
          key={preset.id}
          kind="camera"
          presetKey={cameraUsageKey(preset)}
          name={preset.name}
          line={cameraCardLine(preset)}
          small={
            preset.serial.trim() !== "" && (
              <UserText className="wizard-sidebar-card__small" text={`Serial: ${preset.serial}`} />
            )
          }
          selected={preset.id === selectedCameraId}
          usage={usage}
          onTogglePin={onTogglePin}
          onLoad={() => onLoadCamera(preset)}
        />
      )}
    />
  );
}

/** The card's second line: make and model, where the name is something else. */
function cameraCardLine(preset: CameraPreset): string | null {
  const composed = combineMakeModel(preset.manufacturer, preset.model);
  return composed !== preset.name ? composed : null;
}
