// The roll's frames as strips of film: the right pane's width and every thumbnail's pixel size
// are measured, the frames are laid out in justified rows, and each row is drawn as a black
// strip with sprocket holes and edge print. Until a width is known the frames show as tiles.
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useShell } from "../../../ui/ShellContext";
import { computeJustifiedRows, GRID_LAYOUT, type FrameEntry, type ThumbnailSizes } from "./justifiedRows";
import { frameNumber } from "./lensLabels";
import "./JustifiedFrameGrid.css";

export interface FrameHandlers {
  onClick: () => void;
  onDoubleClick: () => void;
  onMouseEnter: () => void;
  onMouseLeave: () => void;
}

export interface JustifiedFrameGridProps {
  frames: FrameEntry[];
  thumbnails: Record<string, string>;
  filmLabel: string;
  loadStarted: boolean;
  hoveredIndex: number | null;
  /** What a frame's box holds: on a strip, or as a fallback tile. */
  renderFrame: (frame: FrameEntry, look: "strip" | "tile") => ReactNode;
  handlersFor: (frame: FrameEntry) => FrameHandlers;
  /** Told whenever the rows or the fallback choice change, for the page's diagnostics. */
  onLayout?: (layout: { rows: number; fallback: boolean }) => void;
  /** Shown in place of the frames once thumbnails load and the filters leave none. */
  emptyView?: ReactNode;
}

const FALLBACK_WIDTH = 1200;

/** Each strip pads its frames by 24 px on either side, on top of the scrolling area's own
 * padding that the layout's side padding stands for: a full row fills the strip without its
 * last frame running past the strip's clipped edge. */
const STRIP_FRAME_PADDING = 48;

function stopping(handler: () => void) {
  return (event: { preventDefault(): void; stopPropagation(): void }) => {
    event.preventDefault();
    event.stopPropagation();
    handler();
  };
}

/** The natural sizes of the thumbnails not measured yet; a batch whose thumbnails changed
 * before it settled is dropped, and the next one measures what is still missing. */
function useThumbnailSizes(thumbnails: Record<string, string>, loadStarted: boolean, debugLog: (m: string) => void) {
  const [sizes, setSizes] = useState<ThumbnailSizes>({});
  const sizesRef = useRef(sizes);
  sizesRef.current = sizes;

  useEffect(() => {
    if (!loadStarted) return;
    // A new load starts with an empty map: sizes of the old thumbnails go with them.
    if (Object.keys(thumbnails).length === 0) {
      if (Object.keys(sizesRef.current).length > 0) setSizes({});
      return;
    }
    const missing = Object.entries(thumbnails).filter(([photo]) => !sizesRef.current[photo]);
    if (missing.length === 0) return;
    debugLog(`FilmstripPage: Measuring dimensions for ${missing.length} new thumbnails.`);
    let cancelled = false;
    const images: HTMLImageElement[] = [];
    void Promise.all(
      missing.map(
        ([photo, url]) =>
          new Promise<[string, { w: number; h: number }] | null>((settle) => {
            const image = new Image();
            images.push(image);
            image.onload = () =>
              settle(image.naturalWidth > 0 ? [photo, { w: image.naturalWidth, h: image.naturalHeight }] : null);
            image.onerror = () => settle(null);
            image.src = url;
          }),
      ),
    ).then((results) => {
      if (cancelled) return;
      const measured = results.filter((r): r is [string, { w: number; h: number }] => r !== null);
      if (measured.length > 0) setSizes((before) => ({ ...before, ...Object.fromEntries(measured) }));
    });
    return () => {
      cancelled = true;
      for (const image of images) {
        image.onload = null;
        image.onerror = null;
      }
    };
  }, [thumbnails, loadStarted, debugLog]);

  return sizes;
}

/** The right pane's width: measured once, then followed while it changes size. */
function useContainerWidth(fallbackRef: React.RefObject<HTMLDivElement | null>, debugLog: (m: string) => void) {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    let observer: ResizeObserver | null = null;
    let retry: ReturnType<typeof setTimeout> | null = null;
    const measure = (again: boolean) => {
      let element = document.querySelector<HTMLElement>('[data-section="right-pane"]');
      if (!element && fallbackRef.current) {
        element = fallbackRef.current;
        debugLog("FilmstripPage: Container measurement fallback: using filmstripRef.");
      }
      if (!element) {
        setWidth(FALLBACK_WIDTH);
        debugLog(`FilmstripPage: Container measurement failed. Using fallback width ${FALLBACK_WIDTH}.`);
        if (again) retry = setTimeout(() => measure(false), 100);
        return;
      }
      const measured = Math.floor(element.getBoundingClientRect().width || element.clientWidth || 0);
      setWidth(measured);
      debugLog(`FilmstripPage: Initial container width measured: ${measured}px.`);
      if (typeof ResizeObserver === "undefined") return;
      observer = new ResizeObserver((entries) => {
        const next = Math.floor(entries[0]?.contentRect.width ?? 0);
        setWidth(next);
        debugLog(`FilmstripPage: ResizeObserver detected width change: ${next}px.`);
      });
      observer.observe(element);
    };
    measure(true);
    return () => {
      observer?.disconnect();
      if (retry) clearTimeout(retry);
    };
  }, [fallbackRef, debugLog]);
  return width;
}

// Memoised: drawn again only when one of its inputs changes, never for the lens panel's state.
export const JustifiedFrameGrid = memo(function JustifiedFrameGrid({
  frames,
  thumbnails,
  filmLabel,
  loadStarted,
  hoveredIndex,
  renderFrame,
  handlersFor,
  onLayout,
  emptyView,
}: JustifiedFrameGridProps) {
  const { log } = useShell();
  const debugLog = log.debugLog;
  const containerRef = useRef<HTMLDivElement | null>(null);
  const containerWidth = useContainerWidth(containerRef, debugLog);
  const sizes = useThumbnailSizes(thumbnails, loadStarted, debugLog);

  const rows = useMemo(
    () =>
      frames.length === 0 || containerWidth === 0
        ? []
        : computeJustifiedRows(frames, Math.max(0, containerWidth - STRIP_FRAME_PADDING), sizes, GRID_LAYOUT),
    [frames, containerWidth, sizes],
  );
  const fallback = frames.length > 0 && containerWidth === 0;

  useEffect(() => {
    if (frames.length === 0) {
      void debugLog("FilmstripPage: No filtered photos available for justification.");
    } else if (containerWidth === 0) {
      void debugLog("FilmstripPage: Container width is zero; skipping justified layout.");
      void debugLog(
        `FilmstripPage: Falling back to simple grid layout (containerWidth=${containerWidth}, filteredPhotos=${frames.length}).`,
      );
    } else {
      void debugLog(
        `FilmstripPage: Computed ${rows.length} justified rows for ${frames.length} photos (containerWidth=${containerWidth}).`,
      );
    }
  }, [rows, frames.length, containerWidth, debugLog]);

  useEffect(() => {
    onLayout?.({ rows: rows.length, fallback });
  }, [rows.length, fallback, onLayout]);

  if (!loadStarted) {
    return (
      <div ref={containerRef} className="filmstrip-grid__loading">
        Loading thumbnails...
      </div>
    );
  }

  if (frames.length === 0 && emptyView) return <>{emptyView}</>;

  if (fallback) {
    return (
      <div ref={containerRef} className="filmstrip-fallback-grid">
        {frames.map((frame) => {
          const handlers = handlersFor(frame);
          return (
            <div
              key={frame.index}
              data-frame-index={frame.index}
              className={`filmstrip-fallback-tile${hoveredIndex === frame.index ? " is-hovered" : ""}`}
              onClick={stopping(handlers.onClick)}
              onDoubleClick={stopping(handlers.onDoubleClick)}
              onMouseEnter={handlers.onMouseEnter}
              onMouseLeave={handlers.onMouseLeave}
            >
              {renderFrame(frame, "tile")}
            </div>
          );
        })}
      </div>
    );
  }

  return (
    <div ref={containerRef} className="filmstrip-strips">
      {rows.map((row, rowIndex) => {
        const rowLabel = `ROW ${rowIndex + 1}`;
        const last = rowIndex === rows.length - 1;
        return (
          <div key={rowIndex} className="filmstrip-strip" data-row={rowIndex + 1}>
            <div className="filmstrip-strip__print filmstrip-strip__print--top" aria-hidden="true">
              <span>{filmLabel}</span>
              <span>{rowLabel}</span>
              <span>{`${frames.length} EXP`}</span>
            </div>
            <div className="filmstrip-strip__sprockets filmstrip-strip__sprockets--top" aria-hidden="true" />
            <div className="filmstrip-strip__frames">
              {row.items.map((frame, i) => {
                const handlers = handlersFor(frame);
                return (
                  <div
                    key={frame.index}
                    data-frame-index={frame.index}
                    className={`filmstrip-frame${hoveredIndex === frame.index ? " is-hovered" : ""}`}
                    style={{ width: row.widths[i] }}
                    onClick={stopping(handlers.onClick)}
                    onDoubleClick={stopping(handlers.onDoubleClick)}
                    onMouseEnter={handlers.onMouseEnter}
                    onMouseLeave={handlers.onMouseLeave}
                  >
                    <div className="filmstrip-frame__box">{renderFrame(frame, "strip")}</div>
                    <span className="filmstrip-frame__number">{frameNumber(frame.index)}</span>
                  </div>
                );
              })}
              {last && (
                <div className="filmstrip-strip__end" aria-hidden="true">
                  <span className="filmstrip-strip__end-arrow" />
                  <span className="filmstrip-strip__end-word">END</span>
                </div>
              )}
            </div>
            <div className="filmstrip-strip__sprockets filmstrip-strip__sprockets--bottom" aria-hidden="true" />
            <div className="filmstrip-strip__print filmstrip-strip__print--bottom" aria-hidden="true">
              <span>{"GRAINLEDGER"}</span>
              <span>{filmLabel}</span>
              <span>{rowLabel}</span>
            </div>
          </div>
        );
      })}
    </div>
  );
});
