// "My Films": the film step's saved films as cards in usage sections, with a search, format
// and film type chips, and a tab that widens the list over the form.
import { useEffect, useState } from "react";
import type { FilmPreset, PresetKind, UsageStore } from "../../bridge/records";
import type { CurrentConfig } from "../../presets/configStore";
import { filterValueLabel, type FilmTypeOption } from "../../presets/filmConstants";
import { filmIconAsset } from "../../presets/presetIcons";
import { buildPresetSections } from "../../presets/presetSections";
import { filmUsageKey } from "../../presets/usageKeys";
import { useShell } from "../../ui/ShellContext";
import { ChipRow, type Chip } from "../shared/ChipRow";
import { PresetSidebar } from "../shared/PresetSidebar";
import { useSidebarView } from "../shared/SidebarFrame";
import { SidebarCard } from "../shared/SidebarCard";
import { ALL, emptyFilmsText, filmCardSubtitle, filmChipValues, visibleFilms } from "./myFilmsList";

export interface MyFilmsSidebarProps {
  filmPresets: readonly FilmPreset[];
  filmTypes: readonly FilmTypeOption[];
  currentConfig: CurrentConfig | null;
  selectedFilmId: string | null;
  formatLabel: (value: string) => string;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  onLoadFilm: (preset: FilmPreset) => void;
  animate: boolean;
}

export function MyFilmsSidebar({
  filmPresets,
  filmTypes,
  currentConfig,
  selectedFilmId,
  formatLabel,
  usage,
  onTogglePin,
  onLoadFilm,
  animate,
}: MyFilmsSidebarProps) {
  const { log } = useShell();
  const view = useSidebarView();
  const searchQuery = view.searchQuery;
  const [formatFilter, setFormatFilter] = useState(ALL);
  const [typeFilter, setTypeFilter] = useState(ALL);

  const formats = currentConfig?.filmFormats ?? [];
  const chips = filmChipValues(filmPresets);
  const chosen = { query: searchQuery, format: formatFilter, type: typeFilter };
  const visible = visibleFilms(filmPresets, chosen);
  const sections = buildPresetSections(visible, filmUsageKey, usage, "film");

  const formatsText = chips.formats.join(", ");
  const typesText = chips.types.join(", ");
  // Written after every drawing: only sent, never awaited, and never feeding back into state.
  useEffect(() => {
    void log.debugLogInfo("FilmStep", `Available formats for filtering: ${formatsText}`);
    void log.debugLogInfo("FilmStep", `Available film types for filtering: ${typesText}`);
    void log.debugLogInfo(
      "FilmStep",
      `Current filters - Format: ${formatFilter}, Film Type: ${typeFilter}, Search: "${searchQuery}"`,
    );
  });

  const formatChips: Chip[] = [
    ...(chips.formats.length > 1 ? [{ value: ALL, label: "All" }] : []),
    ...chips.formats.map((value) => ({
      value,
      label: formatLabel(value),
      icon: filmIconAsset(null, value, formats),
    })),
  ];
  const typeChips: Chip[] = [
    { value: ALL, label: "All Types" },
    ...chips.types.map((value) => ({ value, label: filterValueLabel(value, "film_type", filmTypes) })),
  ];
  const measureKey = `${formatFilter}|${typeFilter}|${filmPresets.length}|${searchQuery}`;

  const filters = (
    <div id="film-sidebar-filters">
      <ChipRow
        idPrefix="film-filter"
        containerId="film-filter-container"
        caption="Format"
        chips={formatChips}
        active={formatFilter}
        measureKey={measureKey}
        onPick={(value) => {
          if (value !== ALL) void log.debugLogInfo("FilmStep", `Format filter changed to: ${value}`);
          setFormatFilter(value);
        }}
      />
      <ChipRow
        idPrefix="film-type-filter"
        containerId="film-type-filter-container"
        caption="Film Type"
        chips={typeChips}
        active={typeFilter}
        measureKey={measureKey}
        onPick={(value) => {
          void log.debugLogInfo("FilmStep", `Film type filter changed to: ${value}`);
          setTypeFilter(value);
        }}
      />
    </div>
  );

  return (
    <PresetSidebar
      prefix="film"
      view={view}
      onSearch={(query) => void log.debugLogInfo("FilmStep", `Search query changed to: "${query}"`)}
      animate={animate}
      presetCount={filmPresets.length}
      filters={filters}
      measureKey={measureKey}
      sections={sections}
      noMatchText={visible.length === 0 ? emptyFilmsText(chosen) : undefined}
      card={(preset) => (
        <SidebarCard
          key={preset.id}
          kind="film"
          presetKey={filmUsageKey(preset)}
          name={preset.name}
          line={filmCardSubtitle(preset)}
          small={
            <span className="wizard-sidebar-card__small">
              ISO {preset.iso} • {formatLabel(preset.format)}
            </span>
          }
          icon={filmIconAsset(preset.icon, preset.format, formats)}
          selected={preset.id === selectedFilmId}
          usage={usage}
          onTogglePin={onTogglePin}
          onLoad={() => onLoadFilm(preset)}
        />
      )}
    />
  );
}
