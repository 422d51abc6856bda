// A press outside every preset card and every dialog clears the manager's selection.
import { useEffect, useRef } from "react";

export function useClearOnOutsidePress(active: boolean, clear: () => void): void {
  const latest = useRef(clear);
  latest.current = clear;
  useEffect(() => {
    if (!active) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest("[data-preset-card], .modal-overlay")) return;
      latest.current();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [active]);
}
