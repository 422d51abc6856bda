// The end fades of a scrolling area in the lens lists, held as state. Only `measure` is given:
// each list measures at its own moments (on scroll, and when its content changes).
import { useCallback, useRef, useState, type RefObject } from "react";
import { measureFades, type FadeAxis, type Fades } from "../shared/useScrollFades";

export interface MeasuredFades {
  ref: RefObject<HTMLDivElement | null>;
  fades: Fades;
  measure: () => void;
}

export function useMeasuredFades(axis: FadeAxis): MeasuredFades {
  const ref = useRef<HTMLDivElement | null>(null);
  const [fades, setFades] = useState<Fades>({ start: false, end: false });
  const measure = useCallback(() => {
    const area = ref.current;
    if (area) setFades(measureFades(area, axis));
  }, [axis]);
  return { ref, fades, measure };
}
