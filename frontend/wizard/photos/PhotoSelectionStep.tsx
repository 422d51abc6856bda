// Step 1: the scans of one roll, brought in through the open dialog or a drop on the window,
// shown as a film strip with previews, put in the roll's order and handed on with their
// scan dates. The order fixed here is the frame order of every later step.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { isTextField } from "../../ui/inputGuard";
import { icons } from "../../ui/icons";
import { getLightboxPreview, LIGHTBOX_PX } from "../../lib/previewsClient";
import { PreviewProgress } from "../shared/PreviewProgress";
import { readInvertPreviews, writeInvertPreviews } from "../../lib/invertPreviews";
import { useShell } from "../../ui/ShellContext";
import { fileNameOf } from "../../lib/paths";
import { pluralWord } from "../../lib/plural";
import type { ScanDates } from "../../models/records";
import { IMAGE_EXTENSIONS } from "../state";
import { FilmStrip } from "./FilmStrip";
import { ImportArea } from "./ImportArea";
import { InvertSwitch } from "./InvertSwitch";
import { Lightbox } from "./Lightbox";
import { EMPTY_PHOTO_LIST, isDateMode, orderByDate, photoListReducer, type SortMode } from "./photoList";
import { leftOutText, takeIn } from "./intake";
import { collectScanDates, datesFor, fileTimes, pathSetKey } from "./scanDates";
import { SortMenu } from "./SortMenu";
import type { PreviewStore } from "./previewStore";
import { usePassProgress, usePreviewPass } from "./usePreviewPass";
import "./PhotoSelectionStep.css";

export interface PhotoSelectionStepProps {
  onPhotosSelected: (photos: string[], scanDates?: Record<string, string>) => void;
  droppedFiles: string[];
  /** The rest of that drop, said as left out. */
  droppedOthers?: readonly string[];
  onDroppedFilesConsumed: () => void;
}

const COMPONENT = "PhotoSelection";
const NO_PATHS: readonly string[] = [];
/** Time for the strip to lay out the new frames before it scrolls. */
const SCROLL_DELAY_MS = 100;

export const PHOTO_SELECTION_SUBTITLE =
  "Choose the photos you want to tag with film metadata. You can use the arrow buttons to reorder " +
  "your photos as needed to ensure the correct sequence for GrainLedger data import and sequential renaming.";

export function PhotoSelectionStep({
  onPhotosSelected,
  droppedFiles,
  droppedOthers = NO_PATHS,
  onDroppedFilesConsumed,
}: PhotoSelectionStepProps) {
  const { platform, log } = useShell();
  const [list, dispatch] = useReducer(photoListReducer, EMPTY_PHOTO_LIST);
  const previews = usePreviewPass(platform, log);
  // Every day read by any pass of this showing, by path; a new pass reads only the rest, and
  // the roll is handed on with the days of its own photos.
  const knownDates = useRef<ScanDates>({});
  // The pass still reading, which a roll handed on waits for.
  const runningPass = useRef<Promise<void> | null>(null);
  const [waitingForDates, setWaitingForDates] = useState(false);
  const [hovered, setHovered] = useState<number | null>(null);
  const [moved, setMoved] = useState<readonly number[]>([]);
  const [lightbox, setLightbox] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [invert, setInvert] = useState(() => readInvertPreviews());
  const scroller = useRef<HTMLDivElement>(null);
  // Counters that make late answers harmless: each new scan-date pass, date sort or
  // lightbox opening supersedes the ones before it.
  const scanPass = useRef({ n: 0 });
  const dateSort = useRef({ n: 0 });
  const lightboxOpening = useRef(0);
  const continuing = useRef(false);

  const info = useCallback((text: string) => void log.debugLogInfo(COMPONENT, text), [log]);
  const { start: startPreviews, end: endPreviews } = previews;

  // What the last selection or drop left out, and why; a newer one supersedes its check.
  const [leftOut, setLeftOut] = useState<string | null>(null);
  const intake = useRef(0);
  const takeList = useCallback(
    async (paths: readonly string[], others: readonly string[] = NO_PATHS) => {
      const mine = ++intake.current;
      const { kept, leftOut: dropped } = await takeIn(platform.invoke, paths, others);
      if (intake.current !== mine) return;
      setLeftOut(dropped.length > 0 ? leftOutText(dropped, paths.length + others.length) : null);
      if (dropped.length > 0)
        info(`Left out of the selection: ${dropped.map((d) => `${d.path} (${d.reason})`).join(", ")}`);
      // Nothing usable keeps the roll there was.
      if (kept.length === 0) return;
      dispatch({ type: "replace", paths: kept });
      startPreviews(kept);
    },
    [platform, info, startPreviews],
  );

  // A drop waiting with the App becomes the new list at once.
  useEffect(() => {
    if (droppedFiles.length === 0) return;
    void takeList(droppedFiles, droppedOthers);
    onDroppedFilesConsumed();
  }, [droppedFiles, droppedOthers, onDroppedFilesConsumed, takeList]);

  // A change of the chosen files reads the scan dates of those not read yet; a move or a sort
  // reads nothing again. A pass that a newer change overtakes stops, keeping what it read.
  const { frames, version } = list;
  const framesRef = useRef(frames);
  framesRef.current = frames;
  const chosenFiles = pathSetKey(frames.map((f) => f.path));
  useEffect(() => {
    const paths = framesRef.current.map((f) => f.path);
    if (paths.length === 0) return;
    const mine = ++scanPass.current.n;
    const run = collectScanDates(
      platform.invoke,
      paths,
      info,
      () => scanPass.current.n === mine,
      knownDates.current,
    ).then(() => undefined);
    runningPass.current = run;
    void run.finally(() => {
      if (runningPass.current === run) runningPass.current = null;
    });
  }, [chosenFiles, platform, info]);

  // Leaving the step stops whatever is still reading.
  useEffect(() => {
    const passes = scanPass.current;
    const sorts = dateSort.current;
    return () => {
      passes.n += 1;
      sorts.n += 1;
    };
  }, []);

  // A new or resized list starts at its first frame.
  useEffect(() => {
    if (frames.length === 0) return;
    const timer = setTimeout(() => scroller.current?.scrollTo({ left: 0 }), SCROLL_DELAY_MS);
    return () => clearTimeout(timer);
  }, [frames.length]);

  const browse = useCallback(async () => {
    try {
      const chosen = await platform.dialogs.open({
        title: "Select Photos",
        multiple: true,
        directory: false,
        filters: [{ name: "Images", extensions: IMAGE_EXTENSIONS.map((e) => e.slice(1)) }],
      });
      if (chosen === null) return;
      const paths = Array.isArray(chosen) ? chosen : [chosen];
      if (paths.length > 0) await takeList(paths);
    } catch (error) {
      log.reportError("PhotoSelectionStep", "Error selecting photos:", error);
    }
  }, [platform, log, takeList]);

  const chooseMode = (mode: SortMode) => {
    setMenuOpen(false);
    const mine = ++dateSort.current.n;
    dispatch({ type: "chooseMode", mode });
    if (!isDateMode(mode) || frames.length === 0) return;
    // Begun on this list: the reducer drops the answer if the list has changed meanwhile.
    const begunOn = frames;
    const begunAt = version;
    fileTimes(
      platform.invoke,
      begunOn.map((f) => f.path),
    )
      .then((times) => {
        if (dateSort.current.n !== mine) return;
        dispatch({ type: "dateSorted", version: begunAt, order: orderByDate(begunOn, times, mode) });
      })
      .catch((error: unknown) => log.reportError("PhotoSelectionStep", "Failed to sort by date:", error));
  };

  const onMove = useCallback((index: number, delta: -1 | 1) => {
    const moved = framesRef.current[index];
    const to = index + delta;
    if (!moved || to < 0 || to >= framesRef.current.length) return;
    dispatch({ type: "move", index, delta });
    setMoved([moved.id, framesRef.current[to].id]);
    setHovered(to);
    setTimeout(() => {
      scroller.current
        ?.querySelector(`[data-frame-id="${moved.id}"]`)
        ?.scrollIntoView({ behavior: "smooth", inline: "center", block: "nearest" });
    }, SCROLL_DELAY_MS);
  }, []);

  const onRemove = useCallback((index: number) => {
    dispatch({ type: "remove", index });
    setHovered(null);
  }, []);

  const closeMenu = useCallback(() => setMenuOpen(false), []);

  const clearAll = () => {
    intake.current += 1;
    setLeftOut(null);
    endPreviews();
    dispatch({ type: "clear" });
    setHovered(null);
  };

  const changeInvert = (on: boolean) => {
    setInvert(on);
    writeInvertPreviews(on);
  };

  const closeLightbox = useCallback(() => {
    lightboxOpening.current += 1;
    setLightbox(null);
  }, []);

  // Space opens the hovered frame large (or closes the view); Escape closes it. Keys typed
  // into a field are the field's.
  const keyState = useRef({ lightbox, hovered, frames });
  keyState.current = { lightbox, hovered, frames };
  const store = previews.store;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const now = keyState.current;
      if (event.key === "Escape") {
        if (now.lightbox) closeLightbox();
        return;
      }
      if (event.key !== " " && event.code !== "Space") return;
      if (event.target instanceof Element && isTextField(event.target)) return;
      event.preventDefault();
      if (now.lightbox) {
        closeLightbox();
        return;
      }
      if (now.hovered === null) return;
      const frame = now.frames[now.hovered];
      const thumbnail = frame && store.urlOf(frame.path);
      if (!thumbnail) return;
      const mine = ++lightboxOpening.current;
      setLightbox(thumbnail);
      void getLightboxPreview(platform, frame.path, LIGHTBOX_PX).then((large) => {
        if (large && lightboxOpening.current === mine) setLightbox(large);
      });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [platform, closeLightbox, store]);

  const onContinue = async () => {
    if (continuing.current) return;
    continuing.current = true;
    // A roll handed on before its dates are read would be dated by whatever is missing.
    if (runningPass.current) {
      setWaitingForDates(true);
      while (runningPass.current) await runningPass.current;
      setWaitingForDates(false);
    }
    const paths = framesRef.current.map((f) => f.path);
    const dates = datesFor(paths, knownDates.current);
    try {
      await log.debugLogInfo(COMPONENT, `Passing ${paths.length} photos to parent`);
      await log.debugLogInfo(COMPONENT, `Scan dates count: ${Object.keys(dates).length}`);
      const order = paths.map((p, i) => `[${i}] ${fileNameOf(p)}`).join(", ");
      await log.debugLogInfo(COMPONENT, `Final photo order: ${order}`);
      for (const [i, p] of paths.entries()) {
        await log.debugLogInfo(COMPONENT, `Continue: [${i}] ${fileNameOf(p)} → ${dates[p] ?? "NO SCAN DATE"}`);
      }
    } finally {
      continuing.current = false;
    }
    onPhotosSelected(paths, dates);
  };

  const count = frames.length;
  return (
    <div id="photo-selection-step" className={`photo-selection-step${count > 0 ? " photo-selection-step--roll" : ""}`}>
      <div id="photo-selection-header" className="photo-selection-header">
        <img className="wizard-step-header-icon" src={icons.selectPhotos} alt="select photos" />
        <div className="photo-selection-header__text">
          <h2 className="photo-selection-title">Select Photos</h2>
          <p className="photo-selection-subtitle">{PHOTO_SELECTION_SUBTITLE}</p>
        </div>
        <InvertSwitch on={invert} onChange={changeInvert} />
      </div>
      {leftOut && (
        <p id="photo-selection-left-out" className="photo-selection-left-out" role="status">
          {leftOut}
        </p>
      )}
      <div id="photo-selection-filmstrip-area" className="photo-selection-filmstrip-area">
        {count === 0 ? (
          <ImportArea onBrowse={() => void browse()} />
        ) : (
          <>
            <FilmStrip
              frames={frames}
              previews={previews.store}
              hovered={hovered}
              moved={moved}
              invert={invert}
              scrollerRef={scroller}
              onHover={setHovered}
              onMove={onMove}
              onRemove={onRemove}
            />
            <SortMenu
              mode={list.sortMode}
              customOrder={list.customOrder}
              open={menuOpen}
              onToggle={() => setMenuOpen((open) => !open)}
              onClose={closeMenu}
              onChoose={chooseMode}
            />
          </>
        )}
      </div>
      {count > 0 && (
        <div id="photo-selection-footer" className="photo-selection-footer">
          <div className="photo-selection-footer__status">
            <span id="photo-selection-count" className="photo-selection-count">
              {count} {pluralWord(count, "frame", "frames")} loaded
            </span>
            <PassPill store={previews.store} />
            {waitingForDates && (
              <span id="photo-selection-waiting" className="photo-selection-waiting" role="status">
                Reading scan dates before going on…
              </span>
            )}
          </div>
          <div id="photo-selection-actions" className="photo-selection-actions">
            <button type="button" id="photo-selection-clear-button" className="btn btn-neutral" onClick={clearAll}>
              Clear All
            </button>
            <button
              type="button"
              id="photo-selection-continue-button"
              className="btn btn-success"
              disabled={waitingForDates}
              onClick={() => void onContinue()}
            >
              Continue with {count} {pluralWord(count, "Frame", "Frames")} →
            </button>
          </div>
        </div>
      )}
      {lightbox && <Lightbox url={lightbox} invert={invert} onClose={closeLightbox} />}
    </div>
  );
}

/** The progress pill while a pass exists; it alone redraws as previews arrive. */
function PassPill({ store }: { store: PreviewStore }) {
  const progress = usePassProgress(store);
  return progress && <PreviewProgress done={progress.done} total={progress.total} />;
}
