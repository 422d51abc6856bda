// "My Cameras": the camera step's saved cameras as cards in usage sections, with a search,
// format chips (preset from the film's format), size chips, and a tab that widens the list.
import { useState } from "react";
import camerasIcon from "../../assets/icons/cameras.svg";
import type { CameraPreset, PresetKind, UsageStore } from "../../bridge/records";
import { PresetMarks } from "../../presets/PresetMarks";
import { buildPresetSections } from "../../presets/presetSections";
import { PresetSectionHeader } from "../../presets/PresetSectionHeader";
import { cameraUsageKey } from "../../presets/usageKeys";
import { ChipRow, type Chip } from "../shared/ChipRow";
import { FadingList } from "../shared/FadingList";
import { SidebarFrame } from "../shared/SidebarFrame";
import { composeCameraName } from "./cameraRules";
import { ALL, cameraChipValues, cameraFormatChipLabel, formatFromFilm, visibleCameras } from "./myCamerasList";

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
  const [searchOpen, setSearchOpen] = useState(false);
  const [searchQuery, setSearchQuery] = useState("");
  const [formatFilter, setFormatFilterState] = useState(ALL);
  const [sizeFilter, setSizeFilter] = useState(ALL);
  const [expanded, setExpanded] = useState(false);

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

  return (
    <SidebarFrame
      prefix="camera"
      icon={camerasIcon}
      title="My Cameras"
      searchPlaceholder="Search cameras..."
      searchOpen={searchOpen}
      onToggleSearch={() => setSearchOpen((open) => !open)}
      searchQuery={searchQuery}
      onSearch={setSearchQuery}
      expanded={expanded}
      onToggleExpanded={() => setExpanded((wide) => !wide)}
      animate={animate}
    >
      {presetCount === 0 ? (
        <p className="wizard-sidebar__empty">No camera presets saved yet</p>
      ) : (
        <>
          <ChipRow
            containerId="camera-format-filter"
            scrollAreaId="camera-format-filter-scroll-area"
            fadeIdPrefix="camera-format-filter"
            caption="Film Format"
            chips={formatChips}
            active={formatFilter}
            measureKey={measureKey}
            onPick={setFormatFilter}
          />
          {formatFilter !== ALL && chips.sizes.length > 0 && (
            <ChipRow
              containerId="camera-sub-format-filter"
              scrollAreaId="camera-sub-format-filter-scroll-area"
              fadeIdPrefix="camera-sub-format-filter"
              caption="Size"
              chips={sizeChips}
              active={sizeFilter}
              measureKey={measureKey}
              onPick={setSizeFilter}
            />
          )}
          <FadingList prefix="camera" measureKey={measureKey}>
            <div id="camera-preset-grid" className="preset-cards-grid">
              {sections.map((section) => [
                section.label ? (
                  <PresetSectionHeader key={`header-${section.id}`} label={section.label} tone={section.tone} />
                ) : null,
                ...section.items.map((preset) => (
                  <CameraCard
                    key={preset.id}
                    preset={preset}
                    selected={preset.id === selectedCameraId}
                    usage={usage}
                    onTogglePin={onTogglePin}
                    onLoad={() => onLoadCamera(preset)}
                  />
                )),
              ])}
            </div>
          </FadingList>
        </>
      )}
    </SidebarFrame>
  );
}

interface CameraCardProps {
  preset: CameraPreset;
  selected: boolean;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  onLoad: () => void;
}

function CameraCard({ preset, selected, usage, onTogglePin, onLoad }: CameraCardProps) {
  const composed = composeCameraName(preset.manufacturer, preset.model);
  return (
    <div
      role="button"
      tabIndex={0}
      className={`wizard-sidebar-card camera-preset-card${selected ? " wizard-sidebar-card--selected" : ""}`}
      aria-pressed={selected}
      onClick={onLoad}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onLoad();
        }
      }}
    >
      <PresetMarks kind="camera" presetKey={cameraUsageKey(preset)} usage={usage} onTogglePin={onTogglePin} />
      <div className="wizard-sidebar-card__text">
        <span className="wizard-sidebar-card__name">{preset.name}</span>
        {composed !== preset.name && <span className="wizard-sidebar-card__line">{composed}</span>}
        {preset.serial.trim() !== "" && <span className="wizard-sidebar-card__small">Serial: {preset.serial}</span>}
      </div>
    </div>
  );
}
