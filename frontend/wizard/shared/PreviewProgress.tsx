// The small capsule that screens show while a list's previews load: count and bar while
// loading, "Previews ready" when done, fading out a little later.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import "./PreviewProgress.css";

export interface PreviewProgressProps {
  done: number;
  total: number;
  label?: string;
}

/** How long the finished pill stays before it fades. */
export const PREVIEW_PROGRESS_FADE_MS = 1400;

// The count's pop: moved and faded only, replayed on the same element, so a count that changes
// every frame costs no new element, no layout and next to no style work.
const POP: Keyframe[] = [
  { transform: "translateY(6px) scale(0.85)", opacity: 0.4 },
  { transform: "translateY(0) scale(1.08)", opacity: 1, offset: 0.6 },
  { transform: "translateY(0) scale(1)", opacity: 1 },
];
const POP_TIMING: KeyframeAnimationOptions = { duration: 280, easing: "ease-out" };

export function PreviewProgress({ done, total, label = "Loading previews" }: PreviewProgressProps) {
  const complete = total > 0 && done >= total;
  const [faded, setFaded] = useState(false);
  const count = useRef<HTMLSpanElement>(null);
  const pop = useRef<Animation | null>(null);

  // One animation per count element, rewound for each change: a new one per change would pile
  // up a dozen running pops on a fast pass, each parsed and handed to the compositor anew.
  useLayoutEffect(() => {
    const element = count.current;
    if (!element || typeof element.animate !== "function") return;
    const last = pop.current;
    if (last && (last.effect as KeyframeEffect | null)?.target === element) {
      last.currentTime = 0;
      last.play();
    } else {
      pop.current = element.animate(POP, POP_TIMING);
    }
  }, [done]);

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
          <span ref={count} className="preview-progress__count">
            {done} / {total}
          </span>
        </>
      )}
      <span className="preview-progress__bar" aria-hidden="true">
        <span className="preview-progress__fill" style={{ transform: `scaleX(${percent / 100})` }} />
      </span>
    </div>
  );
}
