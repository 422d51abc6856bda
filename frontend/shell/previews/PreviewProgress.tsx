// The small capsule that screens show while a list's previews load: count and bar while
// loading, "Previews ready" when done, fading out a little later.
import { useEffect, useState } from "react";
import "./PreviewProgress.css";

export interface PreviewProgressProps {
  done: number;
  total: number;
  label?: string;
}

/** How long the finished pill stays before it fades. */
export const PREVIEW_PROGRESS_FADE_MS = 1400;

export function PreviewProgress({ done, total, label = "Loading previews" }: PreviewProgressProps) {
  const complete = total > 0 && done >= total;
  const [faded, setFaded] = useState(false);

  useEffect(() => {
    if (!complete) {
      setFaded(false);
      return;
    }
    const timer = setTimeout(() => setFaded(true), PREVIEW_PROGRESS_FADE_MS);
    return () => clearTimeout(timer);
  }, [complete]);

  if (total <= 0) return null;
  const percent = Math.min(100, Math.round((done / total) * 100));
  const classes = [
    "preview-progress",
    complete && "preview-progress--done",
    complete && faded && "preview-progress--hidden",
  ]
    .filter(Boolean)
    .join(" ");

  return (
    <div className={classes} role="status" aria-live="polite">
      {complete ? (
        <span className="preview-progress__tick" aria-hidden="true">
          ✓
        </span>
      ) : (
        <span className="preview-progress__spinner" aria-hidden="true" />
      )}
      {complete ? (
        <span className="preview-progress__label">Previews ready</span>
      ) : (
        <>
          <span className="preview-progress__label">{label}</span>
          {/* A new key per count replays the pop. */}
          <span key={done} className="preview-progress__count">
            {done} / {total}
          </span>
        </>
      )}
      <span className="preview-progress__bar" aria-hidden="true">
        <span className="preview-progress__fill" style={{ width: `${percent}%` }} />
      </span>
    </div>
  );
}
