// One tab of a tab list: a button with the tab role that says whether it is the chosen one.
import type { ReactNode } from "react";

export interface TabButtonProps {
  selected: boolean;
  className: string;
  onSelect: () => void;
  children: ReactNode;
}

export function TabButton({ selected, className, onSelect, children }: TabButtonProps) {
  return (
    <button type="button" role="tab" aria-selected={selected} className={className} onClick={onSelect}>
      {children}
    </button>
  );
}
