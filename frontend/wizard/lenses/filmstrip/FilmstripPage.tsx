// The full-window per-frame lens assignment: the roll's lenses on the left, its frames as
// film strips on the right. A click gives a frame the selected lens; the assignments are kept
// in web view storage after every change, with the roll they were given on, so that work
// survives a return to the page and never lands on another roll's frames.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { PreviewProgress } from "../../shared/PreviewProgress";
import { useShell } from "../../../ui/ShellContext";
import type { CameraData, FilmData, FilmstripLens, LensAssignments } from "../../../models/records";
import {
  assignedCount,
  clearAllMessage,
  clickFrame,
  doubleClickFrame,
  filterFrames,
  relinkAssignments,
  toggleFilter,
  type FrameFilters,
} from "./assignments";
import { FilmstripLightbox } from "./FilmstripLightbox";
import { FrameContent } from "./FrameContent";
import {
  storedAssignmentsIfChanged,
  readInvert,
  webStorage,
  writeAssignments,
  writeInvert,
  type StorageAccess,
} from "./filmstripStorage";
import { JustifiedFrameGrid, type FrameHandlers } from "./JustifiedFrameGrid";
import type { FrameEntry } from "./justifiedRows";
import { filmLabel as composeFilmLabel } from "./lensLabels";
import { RollLensPanel, type RollChange } from "./RollLensPanel";
import { assignedFrames } from "./rollAssignments";
import { useFrameThumbnails } from "./useFrameThumbnails";
import lensSelectedIcon from "../../../assets/icons/lens-selected.svg";
import lensUnselectedIcon from "../../../assets/icons/lens-unselected.svg";
import "./FilmstripPage.css";

export interface FilmstripResult {
  assignments: LensAssignments;
  availableLenses: FilmstripLens[];
}

export interface FilmstripPageProps {
  photos: string[];
  cameraData: CameraData | null;
  filmData: FilmData | null;
  lensAssignments: LensAssignments;
  availableLenses: FilmstripLens[];
  /** The lenses step was handed assignments whose photos it could not tell on this roll and
   * left them out: the page says so. */
  droppedAssignments?: boolean;
  onBack: (result: FilmstripResult) => void;
  onComplete: (result: FilmstripResult) => void;
  /** The web view storage; tests hand in their own. */
  storage?: StorageAccess;
}

const POLL_MS = 500;
const json = (value: unknown) => JSON.stringify(value);

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.isContentEditable;
}

export function FilmstripPage({
  photos,
  cameraData,
  filmData,
  lensAssignments,
  availableLenses,
  droppedAssignments = false,
  onBack,
  onComplete,
  storage = webStorage,
}: FilmstripPageProps) {
  const { platform, log } = useShell();
  const debugLog = log.debugLog;
  const [assignments, setAssignments] = useState<LensAssignments>(lensAssignments);
  const [rollLenses, setRollLenses] = useState<FilmstripLens[]>(availableLenses);
  const [selected, setSelected] = useState<FilmstripLens | null>(null);
  const [filters, setFilters] = useState<FrameFilters>({ showAssigned: true, showUnassigned: true });
  const [hovered, setHovered] = useState<number | null>(null);
  const [lightbox, setLightbox] = useState<number | null>(null);
  const [invert, setInvert] = useState(() => readInvert(storage));
  const [layout, setLayout] = useState({ rows: 0, fallback: false });
  const { thumbnails, missing, progress, loadStarted } = useFrameThumbnails(photos);

  // Gestures and the poll start from the assignments shown now, not from a stale closure.
  const current = useRef(assignments);
  const roll = useRef(photos);
  roll.current = photos;
  const commit = useCallback(
    (next: LensAssignments, store: boolean) => {
      current.current = next;
      setAssignments(next);
      if (store) writeAssignments(storage, next, roll.current);
    },
    [storage],
  );

  // The lenses step's records are taken as they come, and stored, so that the poll cannot
  // bring back assignments of an earlier visit whose lenses are no longer on the roll.
  useEffect(() => {
    commit(lensAssignments, true);
    setRollLenses(availableLenses);
    void debugLog(
      `FilmstripPage: Props update: assignments=${assignedCount(lensAssignments)}, lenses=${availableLenses.length}.`,
    );
  }, [lensAssignments, availableLenses, commit, debugLog]);

  // Each frame carries the roll's own copy of its lens; frames whose lens left the roll lose it.
  useEffect(() => {
    const relinked = relinkAssignments(current.current, rollLenses);
    if (json(relinked) === json(current.current)) return;
    commit(relinked, true);
    void debugLog(`FilmstripPage: Synced assignments with lenses. Remaining assignments=${assignedCount(relinked)}.`);
  }, [rollLenses, commit, debugLog]);

  useEffect(() => {
    void debugLog(
      `FilmstripPage: Mounted with ${photos.length} photos, ${availableLenses.length} lenses, ${assignedCount(lensAssignments)} assignments.`,
    );
    const timer = setInterval(() => {
      // Only work given on this very roll comes back: another roll's frame numbers would put
      // its lenses on other photos.
      const stored = storedAssignmentsIfChanged(storage, current.current, roll.current);
      if (!stored) return;
      commit(stored, false);
      void debugLog(`FilmstripPage: Recovered ${assignedCount(stored)} lens assignments from localStorage.`);
    }, POLL_MS);
    return () => {
      clearInterval(timer);
      void debugLog("FilmstripPage: Unmounted.");
    };
    // Mount and unmount only: the counts logged are those the page opened with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const frames = useMemo(() => filterFrames(photos, assignments, filters), [photos, assignments, filters]);
  const label = useMemo(() => composeFilmLabel(filmData), [filmData]);
  const assigned = assignedFrames(assignments, photos.length);
  const thumbnailCount = Object.keys(thumbnails).length;

  useEffect(() => {
    void debugLog(
      `FilmstripPage: Render state -> isLoading=${!loadStarted}, fallback=${layout.fallback}, justifiedRows=${layout.rows}, filteredPhotos=${frames.length}, thumbnails=${thumbnailCount}, showAssigned=${filters.showAssigned}, showUnassigned=${filters.showUnassigned}`,
    );
  }, [loadStarted, layout, frames.length, thumbnailCount, filters, debugLog]);

  const scrollRef = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const area = scrollRef.current;
    if (!loadStarted || !area) return;
    void debugLog(
      `FilmstripPage: DOM snapshot -> frameCount=${area.querySelectorAll("[data-frame-index]").length}, containerHeight=${area.scrollHeight}, clientHeight=${area.clientHeight}, scrollTop=${area.scrollTop}`,
    );
  }, [loadStarted, layout, thumbnails, debugLog]);

  const selectedRef = useRef(selected);
  selectedRef.current = selected;
  const handlersFor = useCallback(
    (frame: FrameEntry): FrameHandlers => ({
      onClick: () => {
        const next = clickFrame(current.current, frame.index, selectedRef.current);
        if (next !== current.current) commit(next, true);
      },
      onDoubleClick: () => {
        const next = doubleClickFrame(current.current, frame.index);
        if (next !== current.current) commit(next, true);
      },
      onMouseEnter: () => setHovered(frame.index),
      onMouseLeave: () => setHovered((h) => (h === frame.index ? null : h)),
    }),
    [commit],
  );

  const hoveredRef = useRef(hovered);
  hoveredRef.current = hovered;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        setLightbox(null);
        return;
      }
      if (event.key !== " " || isTyping(event.target)) return;
      event.preventDefault();
      setLightbox((open) => (open !== null ? null : hoveredRef.current));
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const onRollChange = useCallback(
    (change: RollChange) => {
      if (change.lenses) setRollLenses(change.lenses);
      if (change.selected !== undefined) setSelected(change.selected);
      if (change.assignments) commit(change.assignments, true);
    },
    [commit],
  );

  const clearAll = async () => {
    const ok = await platform.dialogs.ask(clearAllMessage(assigned), {
      title: "Clear All Assignments",
      kind: "warning",
    });
    if (ok) commit({}, true);
  };

  const result = (): FilmstripResult => ({ assignments: current.current, availableLenses: rollLenses });

  const toggleInvert = () => {
    setInvert((on) => {
      writeInvert(storage, !on);
      return !on;
    });
  };

  // Stable while the frames' own inputs stay, so that the grid and the lens panel, both
  // memoised, are drawn again only for what concerns them: typing in the lens form touches
  // neither the page nor the grid, and a hover or a preview arriving leaves the form alone.
  const renderFrame = useCallback(
    (frame: FrameEntry, look: "strip" | "tile") => (
      <FrameContent
        index={frame.index}
        thumbnail={thumbnails[frame.photo]}
        missing={missing.has(frame.photo)}
        lens={assignments[String(frame.index)]}
        rollLenses={rollLenses}
        invert={invert}
        look={look}
      />
    ),
    [thumbnails, missing, assignments, rollLenses, invert],
  );

  const emptyFilterText =
    filters.showAssigned && !filters.showUnassigned
      ? "No frames have lenses assigned yet"
      : !filters.showAssigned && filters.showUnassigned
        ? "All frames have lenses assigned"
        : "Try adjusting your filter settings";
  const emptyView = useMemo(
    () => (
      <div className="filmstrip-empty-filter">
        <p className="filmstrip-empty-filter__title">No images matching your filter</p>
        <p className="filmstrip-empty-filter__text">{emptyFilterText}</p>
        <button
          type="button"
          className="filmstrip-empty-filter__button"
          onClick={() => setFilters({ showAssigned: true, showUnassigned: true })}
        >
          Clear Filter
        </button>
      </div>
    ),
    [emptyFilterText],
  );

  // The two frame filters of the bottom bar, each a pressed-or-not icon button.
  const filterButton = (key: "showAssigned" | "showUnassigned", title: string, icon: string) => (
    <button
      type="button"
      title={title}
      className={`filmstrip-filter-button filmstrip-filter-button--${key === "showAssigned" ? "assigned" : "unassigned"}${filters[key] ? " is-on" : ""}`}
      aria-pressed={filters[key]}
      onClick={() => setFilters((f) => toggleFilter(f, key))}
    >
      <img src={icon} alt="" />
    </button>
  );

  return (
    <div id="filmstrip-page-root">
      <div className="filmstrip-page__main">
        <RollLensPanel
          cameraData={cameraData}
          rollLenses={rollLenses}
          assignments={assignments}
          selected={selected}
          onChange={onRollChange}
        />
        <div id="filmstrip-right-pane" data-section="right-pane">
          <div id="filmstrip-frame-selector-header">
            <div className="filmstrip-header__texts">
              <h2 className="filmstrip-header__title">Frame Selector</h2>
              <div className="filmstrip-header__line">{`${label} • ${assigned}/${photos.length} assigned`}</div>
              {droppedAssignments && (
                <p id="filmstrip-assignments-notice" className="filmstrip-header__notice" role="status">
                  The lenses given before could not be matched to these photos: every frame starts without a lens.
                </p>
              )}
              {progress && <PreviewProgress done={progress.done} total={progress.total} />}
            </div>
            <label className="filmstrip-invert">
              <span>Invert Previews</span>
              <button
                type="button"
                role="switch"
                aria-checked={invert}
                title="Invert preview images (for negative film)"
                className={`filmstrip-invert__switch${invert ? " is-on" : ""}`}
                onClick={toggleInvert}
              >
                <span className="filmstrip-invert__knob" />
              </button>
            </label>
          </div>
          <div id="filmstrip-grid-scrollable" ref={scrollRef}>
            {/* Always mounted, so that the measured sizes outlive a filter that shows no frame. */}
            <JustifiedFrameGrid
              frames={frames}
              thumbnails={thumbnails}
              filmLabel={label}
              loadStarted={loadStarted}
              hoveredIndex={hovered}
              renderFrame={renderFrame}
              handlersFor={handlersFor}
              onLayout={setLayout}
              emptyView={emptyView}
            />
          </div>
        </div>
      </div>
      <div id="filmstrip-bottom-bar">
        <button type="button" className="filmstrip-bottom__back" onClick={() => onBack(result())}>
          ← Back
        </button>
        <div className="filmstrip-bottom__middle">
          <div id="filmstrip-filter-buttons">
            <span>Filter:</span>
            {filterButton("showAssigned", "Show frames with lenses assigned", lensSelectedIcon)}
            {filterButton("showUnassigned", "Show frames without lenses assigned", lensUnselectedIcon)}
          </div>
          <button
            type="button"
            className="filmstrip-clear-all"
            disabled={assigned === 0}
            onClick={() => void clearAll()}
          >
            Clear All
          </button>
        </div>
        <button type="button" className="filmstrip-bottom__continue" onClick={() => onComplete(result())}>
          Continue →
        </button>
      </div>
      {lightbox !== null && photos[lightbox] !== undefined && (
        <FilmstripLightbox
          index={lightbox}
          photo={photos[lightbox]}
          thumbnail={thumbnails[photos[lightbox]]}
          lens={assignments[String(lightbox)]}
          invert={invert}
          onClose={() => setLightbox(null)}
        />
      )}
    </div>
  );
}
