// "My Lenses" beside the single-lens form: the stored lens presets, searchable, filtered by
// lens type and focal-length class, in usage sections; pressing a card loads it into the form.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from "react";
import type { LensPreset, PresetKind, UsageStore } from "../../bridge/records";
import { lensIconAsset } from "../../presets/presetIcons";
import { lensSearchFields, matchesPresetSearch, searchPresets } from "../../presets/presetSearch";
import { buildPresetSections } from "../../presets/presetSections";
import { PresetMarks } from "../../presets/PresetMarks";
import { PresetSectionHeader } from "../../presets/PresetSectionHeader";
import { ScrollableFilters } from "../../presets/ScrollableFilters";
import { lensUsageKey } from "../../presets/usageKeys";
import { isZoomRange } from "./lensForm";
import {
  filterSidebarPresets,
  sidebarFilterOptions,
  type LensTypeFilter,
  type SidebarFocalClass,
} from "./sidebarFilters";
import lensIcon from "../../assets/icons/lens.svg";

export interface SidebarState {
  searchShown: boolean;
  search: string;
  widened: boolean;
  type: LensTypeFilter;
  classes: ReadonlySet<SidebarFocalClass>;
}

export const INITIAL_SIDEBAR: SidebarState = {
  searchShown: false,
  search: "",
  widened: false,
  type: "all",
  classes: new Set(),
};

export interface MyLensesSidebarProps {
  presets: readonly LensPreset[];
  selectedId: string | null;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  cameraKey: string;
  cameraName: string;
  state: SidebarState;
  setState: Dispatch<SetStateAction<SidebarState>>;
  onLoad: (id: string) => void;
}

const collator = new Intl.Collator();

function detailLine(preset: LensPreset): string {
  const zoom = isZoomRange(preset.focal_min, preset.focal_max);
  let line = `${preset.focal_min || "?"}mm`;
  if (zoom) line += `-${preset.focal_max}mm`;
  if (preset.aperture_max) line += ` • ƒ/${preset.aperture_max}`;
  if (preset.aperture_min && preset.aperture_min !== preset.aperture_max) line += `-${preset.aperture_min}`;
  return `${line} • ${zoom ? "Zoom" : "Prime"}`;
}

/** Fades at both ends of a sideways row that has more to show that way; measured on scroll,
 * and at once and 80 ms later whenever `deps` change. */
function useRowFades(deps: readonly unknown[]) {
  const ref = useRef<HTMLDivElement | null>(null);
  const [fades, setFades] = useState({ left: false, right: false });
  const measure = useCallback(() => {
    const row = ref.current;
    if (!row) {
      setFades({ left: false, right: false });
      return;
    }
    const overflow = row.scrollWidth - row.clientWidth > 2;
    setFades({
      left: overflow && row.scrollLeft > 5,
      right: overflow && row.scrollLeft < row.scrollWidth - row.clientWidth - 5,
    });
  }, []);
  useEffect(() => {
    measure();
    const timer = setTimeout(measure, 80);
    return () => clearTimeout(timer);
    // The callers name what the row's content depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return { ref, fades, measure };
}

export function MyLensesSidebar({
  presets,
  selectedId,
  usage,
  onTogglePin,
  cameraKey,
  cameraName,
  state,
  setState,
  onLoad,
}: MyLensesSidebarProps) {
  const { searchShown, search, widened, type, classes } = state;
  const options = useMemo(() => sidebarFilterOptions(presets), [presets]);

  const filtered = useMemo(() => {
    const kept = filterSidebarPresets(presets, type, classes)
      .filter((preset) => matchesPresetSearch(search, lensSearchFields(preset)))
      .sort((a, b) => collator.compare(a.name, b.name));
    return searchPresets(kept, search, lensSearchFields);
  }, [presets, type, classes, search]);
  const sections = useMemo(
    () => buildPresetSections(filtered, lensUsageKey, usage, "lens", { cameraKey, cameraName }),
    [filtered, usage, cameraKey, cameraName],
  );

  const searchInput = useRef<HTMLInputElement | null>(null);
  useLayoutEffect(() => {
    if (searchShown) searchInput.current?.focus();
  }, [searchShown]);

  const rowDeps = [presets, type, classes, searchShown, filtered];
  const typeRow = useRowFades(rowDeps);
  const focalRow = useRowFades(rowDeps);

  const listRef = useRef<HTMLDivElement | null>(null);
  const [listFades, setListFades] = useState({ top: false, bottom: false });
  const measureList = useCallback(() => {
    const list = listRef.current;
    if (!list) return;
    setListFades({
      top: list.scrollTop > 0,
      bottom: list.scrollTop + list.clientHeight < list.scrollHeight - 1,
    });
  }, []);
  useEffect(measureList, [filtered, measureList]);

  if (presets.length === 0) {
    return (
      <div id="lens-sidebar-empty-state">
        <p className="lens-sidebar__empty-title">No saved lenses</p>
        <p className="lens-sidebar__empty-text">Save lenses from the Tools page to quickly apply them here.</p>
      </div>
    );
  }

  const set = (patch: Partial<SidebarState>) => setState((before) => ({ ...before, ...patch }));
  const toggleClass = (value: string) => {
    const next = new Set(classes);
    const focalClass = value as SidebarFocalClass;
    if (next.has(focalClass)) next.delete(focalClass);
    else next.add(focalClass);
    set({ classes: next });
  };

  return (
    <div id="lens-sidebar" className={widened ? "is-widened" : undefined}>
      <div id="lens-sidebar-header">
        <img src={lensIcon} alt="" className="lens-sidebar__icon" />
        <h3 className="lens-sidebar__title">My Lenses</h3>
        <button
          type="button"
          className="lens-sidebar__search-toggle"
          aria-label={searchShown ? "Hide search" : "Show search"}
          onClick={() => set({ searchShown: !searchShown })}
        >
          <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
            <circle cx="11" cy="11" r="7" />
            <path d="M20 20l-4-4" strokeLinecap="round" />
          </svg>
        </button>
      </div>
      {searchShown && (
        <div id="lens-search-expandable">
          <input
            id="lenses-search-input"
            ref={searchInput}
            type="text"
            placeholder="Search lenses..."
            value={search}
            onChange={(event) => set({ search: event.target.value })}
          />
        </div>
      )}
      {(options.types.length > 0 || options.focalClasses.length > 0) && (
        <div id="lens-sidebar-filters">
          <div className="lens-sidebar__filters-caption">Filter Lenses</div>
          {options.types.length > 0 && (
            <div id="lens-type-filter-container" className="lens-sidebar__filter-row">
              <div id="lens-type-filter-scroll-area" ref={typeRow.ref} onScroll={typeRow.measure}>
                <ScrollableFilters
                  filterGroups={[
                    {
                      label: "Lens Type",
                      options: options.types,
                      selectedValues: new Set(type === "all" ? [] : [type]),
                      onToggle: (value) => set({ type: type === value ? "all" : (value as LensTypeFilter) }),
                    },
                  ]}
                  showClearButton={type !== "all"}
                  onClearAll={() => set({ type: "all" })}
                />
              </div>
              <div className={`lens-sidebar__row-fade lens-sidebar__row-fade--left${typeRow.fades.left ? " is-visible" : ""}`} />
              <div className={`lens-sidebar__row-fade lens-sidebar__row-fade--right${typeRow.fades.right ? " is-visible" : ""}`} />
            </div>
          )}
          {options.focalClasses.length > 0 && (
            <div
              id="focal-length-filter-container"
              className={`lens-sidebar__filter-row${options.types.length > 0 ? " is-second" : ""}`}
            >
              <div id="focal-length-filter-scroll-area" ref={focalRow.ref} onScroll={focalRow.measure}>
                <ScrollableFilters
                  filterGroups={[
                    {
                      label: "Focal Length",
                      options: options.focalClasses,
                      selectedValues: classes as ReadonlySet<string>,
                      onToggle: toggleClass,
                      multiSelect: true,
                    },
                  ]}
                  showClearButton={classes.size > 0}
                  onClearAll={() => set({ classes: new Set() })}
                />
              </div>
              <div className={`lens-sidebar__row-fade lens-sidebar__row-fade--left${focalRow.fades.left ? " is-visible" : ""}`} />
              <div className={`lens-sidebar__row-fade lens-sidebar__row-fade--right${focalRow.fades.right ? " is-visible" : ""}`} />
            </div>
          )}
        </div>
      )}
      <button
        type="button"
        id="lens-sidebar-expand-tab"
        aria-label={widened ? "Narrow My Lenses" : "Widen My Lenses"}
        onClick={() => set({ widened: !widened })}
      >
        {widened ? "◀" : "▶"}
      </button>
      <div id="lens-preset-list-container">
        <div id="lens-preset-fade-top" className={listFades.top ? "is-visible" : undefined} />
        <div id="lens-preset-scroll-area" ref={listRef} onScroll={measureList}>
          {filtered.length === 0 ? (
            <div className="lens-sidebar__no-match">No lenses match your filters</div>
          ) : (
            <div id="lens-preset-grid" className="preset-cards-grid">
              {sections.map((section) => (
                <div key={section.id} className="lens-sidebar__section">
                  {section.label && <PresetSectionHeader label={section.label} tone={section.tone} />}
                  {section.items.map((preset) => {
                    const selected = preset.id === selectedId;
                    const makeModel = [preset.manufacturer, preset.model].filter(Boolean).join(" ");
                    return (
                      <div
                        key={preset.id}
                        role="button"
                        tabIndex={0}
                        aria-pressed={selected}
                        className={`lens-sidebar-card${selected ? " is-selected" : ""}`}
                        onClick={() => onLoad(preset.id)}
                        onKeyDown={(event) => {
                          if (event.key === "Enter") onLoad(preset.id);
                        }}
                      >
                        <PresetMarks
                          kind="lens"
                          presetKey={lensUsageKey(preset)}
                          usage={usage}
                          onTogglePin={onTogglePin}
                          cameraKey={cameraKey}
                        />
                        <span className="lens-sidebar-card__icon">
                          <img src={lensIconAsset(preset.icon, preset.focal_min)} alt="" />
                        </span>
                        <span className="lens-sidebar-card__texts">
                          <span className="lens-sidebar-card__title">{preset.lens_name || preset.name}</span>
                          <span className="lens-sidebar-card__make">{makeModel || "Custom Lens"}</span>
                          <span className="lens-sidebar-card__detail">{detailLine(preset)}</span>
                        </span>
                        {selected && <span className="lens-sidebar-card__badge">✓</span>}
                      </div>
                    );
                  })}
                </div>
              ))}
            </div>
          )}
        </div>
        <div id="lens-preset-fade-bottom" className={listFades.bottom ? "is-visible" : undefined} />
      </div>
    </div>
  );
}
