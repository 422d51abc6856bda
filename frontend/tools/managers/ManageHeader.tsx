// The head of a manager's list: the count, the sort list and the search field.
import { SORT_OPTIONS, type ListQuery, type SortMode } from "./presetOrder";

export interface ManageHeaderProps {
  title: string;
  query: ListQuery;
  placeholder: string;
}

function Magnifier() {
  return (
    <svg className="search-icon" viewBox="0 0 16 16" aria-hidden="true">
      <circle cx="7" cy="7" r="5" fill="none" stroke="currentColor" strokeWidth="1.8" />
      <path d="m11 11 3.5 3.5" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
    </svg>
  );
}

export function ManageHeader({ title, query, placeholder }: ManageHeaderProps) {
  return (
    <div className="manage-header">
      <h3 className="section-title-small">{title}</h3>
      <div className="sort-search-container">
        <select
          className="sort-dropdown"
          aria-label="Sort"
          value={query.sort}
          onChange={(event) => query.setSort(event.target.value as SortMode)}
        >
          {SORT_OPTIONS.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <div className="search-container">
          <Magnifier />
          <input
            type="text"
            className="search-input"
            placeholder={placeholder}
            aria-label={placeholder}
            value={query.search}
            onChange={(event) => query.setSearch(event.target.value)}
          />
        </div>
      </div>
    </div>
  );
}
