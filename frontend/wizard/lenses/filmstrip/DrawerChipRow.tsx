// One sideways filter row of the lens drawer: its chips, a "Clear" while the row filters, and
// fades at the ends that have more chips to show.
import { useEffect } from "react";
import { useMeasuredFades } from "../useMeasuredFades";

export interface DrawerChipRowProps<T extends string> {
  values: readonly T[];
  label: (value: T) => string;
  isActive: (value: T) => boolean;
  onToggle: (value: T) => void;
  /** The row narrows the list now, so it offers to undo that. */
  showClear: boolean;
  onClear: () => void;
  /** Changes whenever the fades must be measured again. */
  measureKey: string;
}

export function DrawerChipRow<T extends string>({
  values,
  label,
  isActive,
  onToggle,
  showClear,
  onClear,
  measureKey,
}: DrawerChipRowProps<T>) {
  const { ref, fades, measure } = useMeasuredFades("x");
  useEffect(() => {
    measure();
    const timer = setTimeout(measure, 350);
    return () => clearTimeout(timer);
  }, [measure, measureKey]);
  return (
    <div className="filmstrip-drawer__chip-row">
      <div className={`filmstrip-drawer__fade filmstrip-drawer__fade--left${fades.start ? " is-visible" : ""}`} />
      <div className="filmstrip-drawer__chips" ref={ref} onScroll={measure}>
        {values.map((value) => (
          <button
            key={value}
            type="button"
            className={`filmstrip-drawer__chip${isActive(value) ? " is-active" : ""}`}
            onClick={() => onToggle(value)}
          >
            {label(value)}
          </button>
        ))}
        {showClear && (
          <button type="button" className="filmstrip-drawer__clear" onClick={onClear}>
            Clear
          </button>
        )}
      </div>
      <div className={`filmstrip-drawer__fade filmstrip-drawer__fade--right${fades.end ? " is-visible" : ""}`} />
    </div>
  );
}
