// The frame of a wizard step's preset sidebar: the header with its title and search button,
// the search field that slides down, the body, and the tab that widens the sidebar over the form.
import { useState, type ReactNode } from "react";
import "./sidebar.css";

/** What the sidebar's search and width are set to; the list filters by the query. */
export interface SidebarView {
  searchOpen: boolean;
  toggleSearch: () => void;
  searchQuery: string;
  setSearchQuery: (query: string) => void;
  expanded: boolean;
  toggleExpanded: () => void;
}

export function useSidebarView(): SidebarView {
  const [searchOpen, setSearchOpen] = useState(false);
  const [searchQuery, setSearchQuery] = useState("");
  const [expanded, setExpanded] = useState(false);
  return {
    searchOpen,
    toggleSearch: () => setSearchOpen((open) => !open),
    searchQuery,
    setSearchQuery,
    expanded,
    toggleExpanded: () => setExpanded((wide) => !wide),
  };
}

export interface SidebarFrameProps {
  /** "film" or "camera": the prefix of every id. */
  prefix: string;
  icon: string;
  title: string;
  searchPlaceholder: string;
  view: SidebarView;
  /** Called with each query typed, before the list follows it. */
  onSearch?: (query: string) => void;
  animate: boolean;
  children: ReactNode;
}

function Magnifier() {
  return (
    <svg width="20" height="20" viewBox="0 0 20 20" fill="none" aria-hidden="true">
      <circle cx="8.5" cy="8.5" r="5.5" stroke="currentColor" strokeWidth="2" />
      <path d="M12.7 12.7L17 17" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

export function SidebarFrame({
  prefix,
  icon,
  title,
  searchPlaceholder,
  view,
  onSearch,
  animate,
  children,
}: SidebarFrameProps) {
  const { searchOpen, expanded } = view;
  const classes = ["wizard-sidebar", expanded ? "wizard-sidebar--expanded" : "", animate ? "wizard-sidebar-enter" : ""];
  return (
    <div className="wizard-sidebar-slot">
      <aside id={`${prefix}-sidebar`} className={classes.filter(Boolean).join(" ")}>
        <div id={`${prefix}-sidebar-header`} className="wizard-sidebar__header">
          <img className="wizard-sidebar__icon" src={icon} alt="" />
          <h3 className="wizard-sidebar__title">{title}</h3>
          <button
            type="button"
            className="wizard-sidebar__search-button"
            aria-label={searchOpen ? "Hide search" : "Search"}
            aria-expanded={searchOpen}
            onClick={view.toggleSearch}
          >
            <Magnifier />
          </button>
        </div>
        {searchOpen && (
          <div id={`${prefix}-search-expandable`} className="wizard-sidebar__search">
            <input
              id={`${prefix}-search-input`}
              className="wizard-sidebar__search-input"
              type="text"
              placeholder={searchPlaceholder}
              value={view.searchQuery}
              autoFocus
              onChange={(event) => {
                onSearch?.(event.target.value);
                view.setSearchQuery(event.target.value);
              }}
            />
          </div>
        )}
        <div className="wizard-sidebar__body">{children}</div>
        <button
          type="button"
          id={`${prefix}-sidebar-expand-tab`}
          className="wizard-sidebar__expand-tab"
          aria-label={expanded ? "Narrow the list" : "Widen the list"}
          aria-expanded={expanded}
          onClick={view.toggleExpanded}
        >
          {expanded ? "◀" : "▶"}
        </button>
      </aside>
    </div>
  );
}
