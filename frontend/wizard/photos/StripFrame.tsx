// One frame of the film strip: its preview (or a placeholder), its number, and while hovered
// the buttons that move or remove it. Memoised, and subscribed to its own preview while it is
// near the view: a preview arriving redraws only its frame, and a frame far from the view takes
// its preview once it comes near.
import { memo, useRef } from "react";
import { fileNameOf } from "../../lib/paths";
import type { PreviewStore } from "./previewStore";
import type { NearView } from "./nearView";
import { useFramePreview, useNearView } from "./usePreviewPass";

export interface StripFrameProps {
  index: number;
  id: number;
  path: string;
  previews: PreviewStore;
  nearView: NearView;
  hovered: boolean;
  /** One of the two frames the last move swapped. */
  moved: boolean;
  invert: boolean;
  last: boolean;
  onHover: (index: number | null) => void;
  onMove: (index: number, delta: -1 | 1) => void;
  onRemove: (index: number) => void;
}

/** "01", "02", …; more digits from 100. */
export function frameNumber(index: number): string {
  return String(index + 1).padStart(2, "0");
}

export const StripFrame = memo(function StripFrame({
  index,
  id,
  path,
  previews,
  nearView,
  hovered,
  moved,
  invert,
  last,
  onHover,
  onMove,
  onRemove,
}: StripFrameProps) {
  const frame = useRef<HTMLDivElement>(null);
  const { url, missing } = useFramePreview(previews, path, useNearView(frame, nearView));
  let picture;
  if (url) {
    picture = (
      <img
        className={`photo-selection-frame__image${invert ? " photo-selection-frame__image--inverted" : ""}`}
        src={url}
        alt={fileNameOf(path)}
        draggable={false}
        decoding="async"
        onError={() => previews.markBroken(path, url)}
      />
    );
  } else if (missing) {
    picture = (
      <div className="preview-missing">
        <span className="preview-missing__icon" aria-hidden="true">
          🎞️
        </span>
        <span>No preview</span>
      </div>
    );
  } else {
    picture = (
      <div className="photo-selection-frame__loading" aria-label="Loading preview">
        <span className="photo-selection-frame__spinner" />
      </div>
    );
  }
  return (
    <div
      ref={frame}
      className={`photo-selection-frame${hovered ? " photo-selection-frame--hovered" : ""}${moved ? " photo-selection-frame--moved" : ""}`}
      data-frame-index={index}
      data-frame-id={id}
      title={path}
      onMouseEnter={() => onHover(index)}
      onMouseLeave={() => onHover(null)}
    >
      <div className="photo-selection-frame__picture">
        {picture}
        {hovered && (
          <div className="photo-selection-frame__actions">
            <button
              type="button"
              className="photo-selection-frame__button"
              aria-label="Move left"
              disabled={index === 0}
              onClick={() => onMove(index, -1)}
            >
              ←
            </button>
            <button
              type="button"
              className="photo-selection-frame__button photo-selection-frame__button--remove"
              aria-label="Remove"
              onClick={() => onRemove(index)}
            >
              ✕
            </button>
            <button
              type="button"
              className="photo-selection-frame__button"
              aria-label="Move right"
              disabled={last}
              onClick={() => onMove(index, 1)}
            >
              →
            </button>
          </div>
        )}
      </div>
      <span className="photo-selection-frame__number">{frameNumber(index)}</span>
    </div>
  );
});
