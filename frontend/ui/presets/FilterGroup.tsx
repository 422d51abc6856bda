// One labelled row of toggle chips that scrolls sideways when it is wider than its room, with
// fades at the edges that hide chips. The using screen owns the selection.
import { useEffect, useRef, useState } from "react";
import { fadeVisibility, wheelScrollDelta } from "./filterScroll";
import "./FilterGroup.css";

export interface FilterOption {
  value: string;
  label: string;
  icon?: string;
  getIcon?: (value: string) => string | undefined;
}

export interface FilterGroupData {
  label: string;
  options: readonly FilterOption[];
  selectedValues: ReadonlySet<string>;
  onToggle: (value: string) => void;
  multiSelect?: boolean;
}

const LATER_MEASUREMENTS_MS = [100, 500];

export function FilterGroup({ group }: { group: FilterGroupData }) {
  const body = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const [fades, setFades] = useState({ left: false, right: false });

  useEffect(() => {
    const box = body.current;
    const row = scroller.current;
    if (!box || !row) return;
    const measure = () => {
      const next = fadeVisibility(row);
      setFades((now) => (now.left === next.left && now.right === next.right ? now : next));
    };
    const onWheel = (event: WheelEvent) => {
      const delta = wheelScrollDelta(row, event.deltaX, event.deltaY);
      if (delta === 0) return;
      event.preventDefault();
      row.scrollLeft += delta;
      measure();
    };
    measure();
    row.addEventListener("scroll", measure);
    box.addEventListener("wheel", onWheel, { passive: false });
    window.addEventListener("resize", measure);
    // Chip images and the web font may still change the row's width after the first paint.
    const timers = LATER_MEASUREMENTS_MS.map((ms) => window.setTimeout(measure, ms));
    return () => {
      row.removeEventListener("scroll", measure);
      box.removeEventListener("wheel", onWheel);
      window.removeEventListener("resize", measure);
      timers.forEach((timer) => window.clearTimeout(timer));
    };
  }, [group.options, group.selectedValues]);

  return (
    <div className="filter-group">
      <div className="filter-group__label">{group.label}</div>
      <div className="filter-group__body" ref={body}>
        <div className={`filter-group__fade filter-group__fade--left${fades.left ? " is-visible" : ""}`} />
        <div className={`filter-group__fade filter-group__fade--right${fades.right ? " is-visible" : ""}`} />
        <div className="filter-group__scroller" ref={scroller}>
          {group.options.map((option) => {
            const image = option.getIcon ? option.getIcon(option.value) : option.icon;
            const active = group.selectedValues.has(option.value);
            return (
              <button
                key={option.value}
                type="button"
                className={`filter-chip${active ? " is-active" : ""}`}
                aria-pressed={active}
                onClick={() => group.onToggle(option.value)}
              >
                {image && <img className="filter-chip__icon" src={image} alt="" />}
                <span className="filter-chip__label">{option.label}</span>
              </button>
            );
          })}
        </div>
      </div>
    </div>
  );
}
