// The progress box of a running batch: "Processing...", the track with its fill and the whole
// percentage, and the line under it. The fill is moved by the box itself (fillMotion), outside
// React's renders: a new position starts from wherever the fill is.
import { forwardRef, memo, useEffect, useLayoutEffect, useRef } from "react";
import { FILL_MOTION_MS, FILL_STEPS, fillSteps, fillTransform } from "./fillMotion";

export interface ReviewProgressProps {
  /** 0 to 100. */
  progress: number;
  message: string;
}

export const ReviewProgress = memo(
  forwardRef<HTMLDivElement, ReviewProgressProps>(function ReviewProgress({ progress, message }, ref) {
    const fill = useRef<HTMLDivElement>(null);
    // Where the fill is drawn now, and the step waiting to be drawn.
    const shown = useRef(progress);
    const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

    useLayoutEffect(() => {
      if (fill.current) fill.current.style.transform = fillTransform(shown.current);
    }, []);

    // The first step is drawn with the new percentage and line, in the same frame; the others
    // follow it one by one.
    useLayoutEffect(() => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
      if (progress === shown.current) return;
      const steps = fillSteps(shown.current, progress, fill.current?.parentElement?.clientWidth ?? 0);
      let k = 0;
      const step = () => {
        const at = steps[k++];
        if (at !== null) {
          shown.current = at;
          if (fill.current) fill.current.style.transform = fillTransform(at);
        }
        timer.current = k < steps.length ? setTimeout(step, FILL_MOTION_MS / (FILL_STEPS - 1)) : null;
      };
      step();
    }, [progress]);

    useEffect(
      () => () => {
        if (timer.current !== null) clearTimeout(timer.current);
      },
      [],
    );

    return (
      <div id="review-progress-indicator" ref={ref} className="review-progress-indicator" role="status">
        <div className="review-progress-indicator__title">Processing...</div>
        <div className="review-progress-indicator__track">
          <div ref={fill} className="review-progress-indicator__fill" />
          <span className="review-progress-indicator__percent">{Math.round(progress)}%</span>
        </div>
        {message && <div className="review-progress-indicator__message">{message}</div>}
      </div>
    );
  }),
);
