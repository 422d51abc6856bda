// The scrolling card list of a wizard sidebar, with fades at the top and bottom while more
// cards lie beyond them.
import { useRef, type ReactNode } from "react";
import { useScrollFades } from "./useScrollFades";

export interface FadingListProps {
  prefix: string;
  measureKey: string;
  children: ReactNode;
}

export function FadingList({ prefix, measureKey, children }: FadingListProps) {
  const area = useRef<HTMLDivElement>(null);
  const fades = useScrollFades(area, "y", measureKey);
  return (
    <div id={`${prefix}-preset-list-container`} className="wizard-sidebar-list">
      {fades.start && <div id={`${prefix}-preset-fade-top`} className="wizard-sidebar-fade wizard-sidebar-fade--top" />}
      <div id={`${prefix}-preset-scroll-area`} ref={area} className="wizard-sidebar-list__scroll">
        {children}
      </div>
      {fades.end && (
        <div id={`${prefix}-preset-fade-bottom`} className="wizard-sidebar-fade wizard-sidebar-fade--bottom" />
      )}
    </div>
  );
}
