// One captioned row of filter chips in a wizard sidebar: it scrolls sideways (the wheel's
// vertical turn moves it, never the page) and fades at an end that still hides chips.
import { useEffect, useRef } from "react";
import { useScrollFades } from "./useScrollFades";

export interface Chip {
  value: string;
  label: string;
  icon?: string;
}

export interface ChipRowProps {
  /** Ids of the row's parts: `<idPrefix>-scroll-area` is the row, `<idPrefix>-fade-left` a fade. */
  idPrefix: string;
  /** The container's id; `idPrefix` where none is given. */
  containerId?: string;
  caption: string;
  chips: readonly Chip[];
  active: string;
  onPick: (value: string) => void;
  /** Changes whenever the fades must be measured again. */
  measureKey: string;
  className?: string;
}

export function ChipRow({
  idPrefix,
  containerId = idPrefix,
  caption,
  chips,
  active,
  onPick,
  measureKey,
  className = "",
}: ChipRowProps) {
  const row = useRef<HTMLDivElement>(null);
  const fades = useScrollFades(row, "x", `${measureKey}|${chips.length}`);

  useEffect(() => {
    const el = row.current;
    if (!el) return;
    // Registered by hand: React's wheel listeners are passive and could not keep the page still.
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0) return;
      event.preventDefault();
      el.scrollLeft += event.deltaY;
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, []);

  return (
    <div id={containerId} className={`wizard-sidebar-chips ${className}`.trim()}>
      <div className="wizard-sidebar-chips__caption">{caption}</div>
      <div className="wizard-sidebar-chips__body">
        {fades.start && <div id={`${idPrefix}-fade-left`} className="wizard-sidebar-fade wizard-sidebar-fade--left" />}
        <div id={`${idPrefix}-scroll-area`} ref={row} className="wizard-sidebar-chips__row hide-scrollbar">
          {chips.map((chip) => (
            <button
              key={chip.value}
              type="button"
              className={`wizard-sidebar-chip${chip.value === active ? " wizard-sidebar-chip--active" : ""}`}
              aria-pressed={chip.value === active}
              onClick={() => onPick(chip.value)}
            >
              {chip.icon && <img className="wizard-sidebar-chip__icon" src={chip.icon} alt="" />}
              {chip.label}
            </button>
          ))}
        </div>
        {fades.end && <div id={`${idPrefix}-fade-right`} className="wizard-sidebar-fade wizard-sidebar-fade--right" />}
      </div>
    </div>
  );
}
