// "My Lenses" beside the single-lens form: the stored lens presets, searchable, filtered by
// lens type and focal-length class, in usage sections; pressing a card loads it into the form.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type Dispatch,
  type SetStateAction,
} from "react";
import type { LensPreset, PresetKind, UsageStore } from "../../bridge/records";
import { PresetSectionHeader } from "../../ui/presets/PresetSectionHeader";
import type { FilterGroupData } from "../../ui/presets/FilterGroup";
import { ScrollableFilters } from "../../ui/presets/ScrollableFilters";
import { CardButton } from "../shared/CardButton";
import { isZoomRange } from "../../lib/lensForm";
import {
  filterSidebarPresets,
  sidebarFilterOptions,
  type LensTypeFilter,
  type SidebarFocalClass,
} from "./sidebarFilters";
import lensIcon from "../../assets/icons/lens.svg";
import { UserText } from "../../ui/UserText";
import { LensCardLead, useLensSections } from "./lensCards";
import { useMeasuredFades } from "./useMeasuredFades";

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

/** One sideways filter row, `<name>-filter-container`, with its group's chips and the fades
 * at the ends that have more to show. */
function FilterRow({
  name,
  className,
  row,
  group,
  showClear,
  onClear,
}: {
  name: string;
  className: string;
  row: ReturnType<typeof useRowFades>;
  group: FilterGroupData;
  showClear: boolean;
  onClear: () => void;
}) {
  return (
    <div id={`${name}-filter-container`} className={className}>
      <div id={`${name}-filter-scroll-area`} ref={row.ref} onScroll={row.measure}>
        <ScrollableFilters filterGroups={[group]} showClearButton={showClear} onClearAll={onClear} />
      </div>
      <div className={`lens-sidebar__row-fade lens-sidebar__row-fade--left${row.fades.left ? " is-visible" : ""}`} />
      <div className={`lens-sidebar__row-fade lens-sidebar__row-fade--right${row.fades.right ? " is-visible" : ""}`} />
    </div>
  );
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

  const candidates = useMemo(
    () => filterSidebarPresets(presets, type, classes).sort((a, b) => collator.compare(a.name, b.name)),
    [presets, type, classes],
  );
  const { matches: filtered, sections } = useLensSections(candidates, search, { usage, cameraKey, cameraName });

  const searchInput = useRef<HTMLInputElement | null>(null);
  useLayoutEffect(() => {
    if (searchShown) searchInput.current?.focus();
  }, [searchShown]);

  const rowDeps = [presets, type, classes, searchShown, filtered];
  const typeRow = useRowFades(rowDeps);
  const focalRow = useRowFades(rowDeps);

  const { ref: listRef, fades: listFades, measure: measureList } = useMeasuredFades("y");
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
          <svg
            width="18"
            height="18"
            viewBox="0 0 24 24"
            fill="none"
            stroke="currentColor"
            strokeWidth="2"
            aria-hidden="true"
          >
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
            <FilterRow
              name="lens-type"
              className="lens-sidebar__filter-row"
              row={typeRow}
              group={{
                label: "Lens Type",
                options: options.types,
                selectedValues: new Set(type === "all" ? [] : [type]),
                onToggle: (value) => set({ type: type === value ? "all" : (value as LensTypeFilter) }),
              }}
              showClear={type !== "all"}
              onClear={() => set({ type: "all" })}
            />
          )}
          {options.focalClasses.length > 0 && (
            <FilterRow
              name="focal-length"
              className={`lens-sidebar__filter-row${options.types.length > 0 ? " is-second" : ""}`}
              row={focalRow}
              group={{
                label: "Focal Length",
                options: options.focalClasses,
                selectedValues: classes as ReadonlySet<string>,
                onToggle: toggleClass,
                multiSelect: true,
              }}
              showClear={classes.size > 0}
              onClear={() => set({ classes: new Set() })}
            />
          )}
        </div>
      )}
      <button
        type="button"
        id="lens-sidebar-expand-tab"
        className="lens-expand-tab"
        aria-label={widened ? "Narrow My Lenses" : "Widen My Lenses"}
        onClick={() => set({ widened: !widened })}
      >
        {widened ? "◀" : "▶"}
      </button>
      <div id="lens-preset-list-container">
        <div id="lens-preset-fade-top" className={listFades.start ? "is-visible" : undefined} />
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
                      <CardButton
                        key={preset.id}
                        pressed={selected}
                        className={`lens-sidebar-card${selected ? " is-selected" : ""}`}
                        onPick={() => onLoad(preset.id)}
                      >
                        <LensCardLead
                          preset={preset}
                          iconClassName="lens-sidebar-card__icon"
                          usage={usage}
                          cameraKey={cameraKey}
                          onTogglePin={onTogglePin}
                        />
                        <span className="lens-sidebar-card__texts">
                          <UserText className="lens-sidebar-card__title" text={preset.lens_name || preset.name} />
                          <UserText className="lens-sidebar-card__make" text={makeModel || "Custom Lens"} />
                          <span className="lens-sidebar-card__detail">{detailLine(preset)}</span>
                        </span>
                        {selected && <span className="lens-sidebar-card__badge">✓</span>}
                      </CardButton>
                    );
                  })}
                </div>
              ))}
            </div>
          )}
        </div>
        <div id="lens-preset-fade-bottom" className={listFades.end ? "is-visible" : undefined} />
      </div>
    </div>
  );
}
