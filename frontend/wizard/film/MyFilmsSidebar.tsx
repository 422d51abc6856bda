// "My Films": the film step's saved films as cards in usage sections, with a search, format
// and film type chips, and a tab that widens the list over the form.
import { useEffect, useState } from "react";
import type { FilmPreset, PresetKind, UsageStore } from "../../bridge/records";
import type { CurrentConfig } from "../../presets/configStore";
import { filterValueLabel, type FilmTypeOption } from "../../presets/filmConstants";
import { filmIconAsset, GENERIC_FILM_ASSET } from "../../presets/presetIcons";
import { PresetMarks } from "../../presets/PresetMarks";
import { buildPresetSections } from "../../presets/presetSections";
import { PresetSectionHeader } from "../../presets/PresetSectionHeader";
import { filmUsageKey } from "../../presets/usageKeys";
import { useShell } from "../../shell/ShellContext";
import { ChipRow, type Chip } from "../shared/ChipRow";
import { FadingList } from "../shared/FadingList";
import { SidebarFrame } from "../shared/SidebarFrame";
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
  const [searchOpen, setSearchOpen] = useState(false);
  const [searchQuery, setSearchQuery] = useState("");
  const [formatFilter, setFormatFilter] = useState(ALL);
  const [typeFilter, setTypeFilter] = useState(ALL);
  const [expanded, setExpanded] = useState(false);

  const formats = currentConfig?.filmFormats ?? [];
  const chips = filmChipValues(filmPresets);
  const filters = { query: searchQuery, format: formatFilter, type: typeFilter };
  const visible = visibleFilms(filmPresets, filters);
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

  return (
    <SidebarFrame
      prefix="film"
      icon={GENERIC_FILM_ASSET}
      title="My Films"
      searchPlaceholder="Search films..."
      searchOpen={searchOpen}
      onToggleSearch={() => setSearchOpen((open) => !open)}
      searchQuery={searchQuery}
      onSearch={(query) => {
        void log.debugLogInfo("FilmStep", `Search query changed to: "${query}"`);
        setSearchQuery(query);
      }}
      expanded={expanded}
      onToggleExpanded={() => setExpanded((wide) => !wide)}
      animate={animate}
    >
      {filmPresets.length === 0 ? (
        <p className="wizard-sidebar__empty">No film presets saved yet</p>
      ) : (
        <>
          <div id="film-sidebar-filters">
            <ChipRow
              containerId="film-filter-container"
              scrollAreaId="film-filter-scroll-area"
              fadeIdPrefix="film-filter"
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
              containerId="film-type-filter-container"
              scrollAreaId="film-type-filter-scroll-area"
              fadeIdPrefix="film-type-filter"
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
          <FadingList prefix="film" measureKey={measureKey}>
            {visible.length === 0 ? (
              <div className="wizard-sidebar-empty-box">{emptyFilmsText(filters)}</div>
            ) : (
              <div id="film-preset-grid" className="preset-cards-grid">
                {sections.map((section) => [
                  section.label ? (
                    <PresetSectionHeader key={`header-${section.id}`} label={section.label} tone={section.tone} />
                  ) : null,
                  ...section.items.map((preset) => (
                    <FilmCard
                      key={preset.id}
                      preset={preset}
                      selected={preset.id === selectedFilmId}
                      icon={filmIconAsset(preset.icon, preset.format, formats)}
                      formatLabel={formatLabel(preset.format)}
                      usage={usage}
                      onTogglePin={onTogglePin}
                      onLoad={() => onLoadFilm(preset)}
                    />
                  )),
                ])}
              </div>
            )}
          </FadingList>
        </>
      )}
    </SidebarFrame>
  );
}

interface FilmCardProps {
  preset: FilmPreset;
  selected: boolean;
  icon: string;
  formatLabel: string;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  onLoad: () => void;
}

function FilmCard({ preset, selected, icon, formatLabel, usage, onTogglePin, onLoad }: FilmCardProps) {
  const subtitle = filmCardSubtitle(preset);
  return (
    <div
      role="button"
      tabIndex={0}
      className={`wizard-sidebar-card film-preset-card${selected ? " wizard-sidebar-card--selected" : ""}`}
      aria-pressed={selected}
      onClick={onLoad}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onLoad();
        }
      }}
    >
      <PresetMarks kind="film" presetKey={filmUsageKey(preset)} usage={usage} onTogglePin={onTogglePin} />
      <img className="wizard-sidebar-card__icon" src={icon} alt="" />
      <div className="wizard-sidebar-card__text">
        <span className="wizard-sidebar-card__name">{preset.name}</span>
        {subtitle !== null && <span className="wizard-sidebar-card__line">{subtitle}</span>}
        <span className="wizard-sidebar-card__small">
          ISO {preset.iso} • {formatLabel}
        </span>
      </div>
    </div>
  );
}
