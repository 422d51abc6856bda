// Several filter chip groups side by side, with an optional "Clear Filters" button.
import { FilterGroup, type FilterGroupData } from "./FilterGroup";
import "./FilterGroup.css";

export interface ScrollableFiltersProps {
  filterGroups: readonly FilterGroupData[];
  onClearAll?: () => void;
  showClearButton?: boolean;
}

export function ScrollableFilters({ filterGroups, onClearAll, showClearButton = false }: ScrollableFiltersProps) {
  return (
    <div className="scrollable-filters">
      {showClearButton && onClearAll && (
        <div className="scrollable-filters__header">
          <button type="button" className="filter-clear-button" onClick={onClearAll}>
            Clear Filters
          </button>
        </div>
      )}
      <div className="filter-groups-row">
        {filterGroups.map((group, index) => (
          // Groups are told apart by their place in the list.
          <div className="filter-group-wrapper" key={index}>
            <FilterGroup group={group} />
          </div>
        ))}
      </div>
    </div>
  );
}
