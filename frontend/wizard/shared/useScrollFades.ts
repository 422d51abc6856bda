// Which ends of a scrolling area still hide content, for the fades drawn over them. Measured
// on every scroll, and when `trigger` changes: at once and again 100 ms later, after the
// content has settled.
import { useCallback, useEffect, useState, type RefObject } from "react";

export type FadeAxis = "x" | "y";

export interface Fades {
  start: boolean;
  end: boolean;
}

const NONE: Fades = { start: false, end: false };

export function measureFades(el: HTMLElement, axis: FadeAxis): Fades {
  const offset = axis === "x" ? el.scrollLeft : el.scrollTop;
  const visible = axis === "x" ? el.clientWidth : el.clientHeight;
  const full = axis === "x" ? el.scrollWidth : el.scrollHeight;
  return { start: offset > 0, end: offset + visible < full - 1 };
}

export function useScrollFades(ref: RefObject<HTMLElement | null>, axis: FadeAxis, trigger: string): Fades {
  const [fades, setFades] = useState<Fades>(NONE);

  const measure = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    const next = measureFades(el, axis);
    setFades((last) => (last.start === next.start && last.end === next.end ? last : next));
  }, [ref, axis]);

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.addEventListener("scroll", measure, { passive: true });
    return () => el.removeEventListener("scroll", measure);
  }, [ref, measure]);

  useEffect(() => {
    measure();
    const later = setTimeout(measure, 100);
    return () => clearTimeout(later);
  }, [measure, trigger]);

  return fades;
}
