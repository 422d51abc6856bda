// The "My Lenses" drawer of the roll lens panel: the saved lens presets not yet on the roll,
// searchable and filterable, in usage sections; a card pressed joins the roll.
import { useMemo, useState } from "react";
import type { LensPreset, PresetKind, UsageStore } from "../../../bridge/records";
import { PresetSectionHeader } from "../../../ui/presets/PresetSectionHeader";
import type { LensType } from "../../../lib/lensForm";
import type { FilmstripLens } from "../../../models/records";
import { CardButton } from "../../shared/CardButton";
import { drawerCandidates, drawerChips, type RollFocalClass, type RollTypeFilter } from "./rollLensForm";
import lensIcon from "../../../assets/icons/lens.svg";
import { UserText } from "../../../ui/UserText";
import { LensCardLead, useLensSections } from "../lensCards";
import { DrawerChipRow } from "./DrawerChipRow";

export interface LensDrawerProps {
  open: boolean;
  saved: readonly LensPreset[];
  rollLenses: readonly FilmstripLens[];
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  cameraKey: string;
  cameraName: string;
  onPick: (preset: LensPreset) => void;
  onClose: () => void;
}

const TYPE_LABELS: Record<LensType, string> = { prime: "Prime", zoom: "Zoom" };

export function LensDrawer({
  open,
  saved,
  rollLenses,
  usage,
  onTogglePin,
  cameraKey,
  cameraName,
  onPick,
  onClose,
}: LensDrawerProps) {
  const [expanded, setExpanded] = useState(false);
  const [search, setSearch] = useState("");
  const [type, setType] = useState<RollTypeFilter>("all");
  const [classes, setClasses] = useState<ReadonlySet<RollFocalClass>>(new Set());

  const chips = useMemo(() => drawerChips(saved), [saved]);
  const candidates = useMemo(
    () => drawerCandidates(saved, rollLenses, type, classes),
    [saved, rollLenses, type, classes],
  );
  const { matches: items, sections } = useLensSections(candidates, search, { usage, cameraKey, cameraName });

  const filtering = search.trim() !== "" || type !== "all" || classes.size > 0;
  const toggleClass = (value: RollFocalClass) =>
    setClasses((before) => {
      const next = new Set(before);
      if (next.has(value)) next.delete(value);
      else next.add(value);
      return next;
    });
  const measureKey = `${open}|${saved.length}`;

  return (
    <div
      id="filmstrip-lens-drawer"
      className={`filmstrip-drawer${open ? " is-open" : ""}${expanded ? " is-expanded" : ""}`}
      aria-hidden={!open}
    >
      {open && (
        <>
          <button
            type="button"
            id="filmstrip-drawer-expand-tab"
            className="lens-expand-tab"
            aria-label={expanded ? "Narrow the drawer" : "Widen the drawer"}
            onClick={() => setExpanded((e) => !e)}
          >
            {expanded ? "▶" : "◀"}
          </button>
          <div id="filmstrip-drawer-header">
            <img src={lensIcon} alt="" className="filmstrip-drawer__icon" />
            <span className="filmstrip-drawer__title">My Lenses</span>
            <button type="button" className="filmstrip-drawer__close" aria-label="Close My Lenses" onClick={onClose}>
              ✕
            </button>
          </div>
          <input
            id="filmstrip-drawer-search-input"
            type="text"
            placeholder="Search lenses..."
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
          {(chips.types.length > 0 || chips.classes.length > 0) && (
            <div id="filmstrip-drawer-filters">
              <div className="filmstrip-drawer__filters-caption">Filter Lenses</div>
              {chips.types.length > 0 && (
                <DrawerChipRow
                  values={chips.types}
                  label={(value) => TYPE_LABELS[value]}
                  isActive={(value) => type === value}
                  onToggle={(value) => setType((t) => (t === value ? "all" : value))}
                  showClear={type !== "all"}
                  onClear={() => setType("all")}
                  measureKey={measureKey}
                />
              )}
              {chips.classes.length > 0 && (
                <DrawerChipRow
                  values={chips.classes}
                  label={(value) => value}
                  isActive={(value) => classes.has(value)}
                  onToggle={toggleClass}
                  showClear={classes.size > 0}
                  onClear={() => setClasses(new Set())}
                  measureKey={measureKey}
                />
              )}
            </div>
          )}
          <div id="filmstrip-drawer-preset-list" className={expanded ? "is-grid" : undefined}>
            {items.length === 0 ? (
              <div className="filmstrip-drawer__empty">
                {filtering ? (
                  <>
                    <p>No matches found</p>
                    <p>Try adjusting your search or filters</p>
                  </>
                ) : saved.length > 0 ? (
                  <>
                    <p>✓ All lenses in use</p>
                    <p>Delete a lens from the list below to add it back</p>
                  </>
                ) : (
                  <>
                    <p>No saved lenses</p>
                    <p>Save lenses from the Tools page to quickly add them here</p>
                  </>
                )}
              </div>
            ) : (
              sections.map((section) => (
                <div key={section.id} className="filmstrip-drawer__section">
                  {section.label && <PresetSectionHeader label={section.label} tone={section.tone} compact />}
                  {section.items.map((preset) => (
                    <CardButton key={preset.id} className="filmstrip-drawer__card" onPick={() => onPick(preset)}>
                      <LensCardLead
                        preset={preset}
                        iconClassName="filmstrip-drawer__card-icon"
                        usage={usage}
                        cameraKey={cameraKey}
                        onTogglePin={onTogglePin}
                      />
                      <span className="filmstrip-drawer__card-texts">
                        <UserText className="filmstrip-drawer__card-name" text={preset.lens_name || "Unknown Lens"} />
                        <span className="filmstrip-drawer__card-line">
                          {`${preset.focal_min || "Unknown"}mm `}
                          {preset.aperture_max ? `• ƒ/${preset.aperture_max}` : ""}
                        </span>
                      </span>
                      <span className="filmstrip-drawer__card-add" aria-hidden="true">
                        +
                      </span>
                    </CardButton>
                  ))}
                </div>
              ))
            )}
          </div>
        </>
      )}
    </div>
  );
}
