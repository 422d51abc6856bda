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
/** How long the count's pop plays. */
export const PREVIEW_PROGRESS_POP_MS = 280;
const POP_TIMING: KeyframeAnimationOptions = { duration: PREVIEW_PROGRESS_POP_MS, easing: "ease-out" };

/** How long a new count waits at `now`: until the pop of the count shown at `shownAt` has
 * played. The pill holds counts back by this rule, and so does a store that tells it. */
export function countWait(shownAt: number, now: number): number {
  return Math.max(0, shownAt + PREVIEW_PROGRESS_POP_MS - now);
}

/** The count the pill shows while loading: a new count at most once a pop, the latest when the
 * pop has played; a count going down (a new pass) at once. A long roll's previews arrive every
 * screen frame: a pop restarted on each never gets past its first frame, and each new text
 * lays the page out again under the pointer. */
function useCountOncePerPop(done: number): number {
  const [shown, setShown] = useState(done);
  const shownAt = useRef(0);
  useEffect(() => {
    if (done === shown) return;
    const show = () => {
      shownAt.current = Date.now();
      setShown(done);
    };
    const timer = setTimeout(show, done < shown ? 0 : countWait(shownAt.current, Date.now()));
    return () => clearTimeout(timer);
  }, [done, shown]);
  return Math.min(done, shown);
}

export function PreviewProgress({ done, total, label = "Loading previews" }: PreviewProgressProps) {
  const complete = total > 0 && done >= total;
  const held = useCountOncePerPop(done);
  const count = complete ? done : held;
  const [faded, setFaded] = useState(false);
  const countElement = useRef<HTMLSpanElement>(null);
  const pop = useRef<Animation | null>(null);

  // One animation per count element, rewound for each change: a new one per change would pile
  // up a dozen running pops on a fast pass, each parsed and handed to the compositor anew.
  useLayoutEffect(() => {
    const element = countElement.current;
    if (!element || typeof element.animate !== "function") return;
    const last = pop.current;
    if (last && (last.effect as KeyframeEffect | null)?.target === element) {
      last.currentTime = 0;
      last.play();
    } else {
      pop.current = element.animate(POP, POP_TIMING);
    }
  }, [count]);

  useEffect(() => {
    if (!complete) {
      setFaded(false);
      return;
    }
    const timer = setTimeout(() => setFaded(true), PREVIEW_PROGRESS_FADE_MS);
    return () => clearTimeout(timer);
  }, [complete]);

  if (total <= 0) return null;
  const percent = Math.min(100, Math.round((count / total) * 100));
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
          <span ref={countElement} className="preview-progress__count">
            {count} / {total}
          </span>
        </>
      )}
      <span className="preview-progress__bar" aria-hidden="true">
        <span className="preview-progress__fill" style={{ transform: `scaleX(${percent / 100})` }} />
      </span>
    </div>
  );
}
