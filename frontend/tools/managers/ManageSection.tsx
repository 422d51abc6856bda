// The list half of a manager: the count with sort and search, the filter chips, and the cards
// of the listed presets in their usage sections (or the text for none).
import type { PresetKind } from "../../bridge/records";
import type { FilterGroupData } from "../../ui/presets/FilterGroup";
import type { PresetRecords } from "../../presets/presetKinds";
import { ScrollableFilters } from "../../ui/presets/ScrollableFilters";
import { ManageHeader } from "./ManageHeader";
import { PresetCard, type CardFace } from "./PresetCard";
import { SectionedGrid } from "./SectionedGrid";
import type { PresetManager } from "./usePresetManager";

export interface ManageSectionProps<K extends PresetKind, F> {
  manager: PresetManager<K, F>;
  /** Only the groups that have chips; none hides the filter row. */
  filterGroups: readonly FilterGroupData[];
  /** Whether the filter row offers to clear; by default while a chip is chosen or a search typed. */
  showClearButton?: boolean;
  face: (preset: PresetRecords[K]) => CardFace;
  onEdit: () => void;
}

export function ManageSection<K extends PresetKind, F>({
  manager,
  filterGroups,
  showClearButton = manager.anyChosen || manager.searchTyped,
  face,
  onEdit,
}: ManageSectionProps<K, F>) {
  const { traits } = manager;
  const plural = traits.plural.toLowerCase();
  const { presets } = manager.library;
  return (
    <div className="manage-section">
      <ManageHeader
        title={`Manage Existing ${traits.plural} (${manager.listed.length})`}
        query={manager}
        placeholder={`Search ${plural}...`}
      />
      <div className="manage-controls">
        {filterGroups.length > 0 && (
          <ScrollableFilters
            filterGroups={filterGroups}
            showClearButton={showClearButton}
            onClearAll={manager.clearFilters}
          />
        )}
      </div>
      {presets.length === 0 ? (
        <div className="empty-state">{`No ${plural} saved yet. Add one above to get started!`}</div>
      ) : manager.listed.length === 0 ? (
        <div className="empty-state">{`No ${plural} match your search.`}</div>
      ) : (
        <SectionedGrid
          sections={manager.sections}
          keyOf={(p) => p.id}
          card={(preset) => (
            <PresetCard
              {...face(preset)}
              kind={traits.kind}
              usageKey={traits.usageKey(preset)}
              usage={manager.usage}
              onTogglePin={(kind, key) => void manager.togglePin(kind, key)}
              selected={manager.selectedId === preset.id}
              onSelect={() => manager.pressCard(preset.id)}
              onEdit={onEdit}
              onDelete={manager.confirm.ask}
            />
          )}
        />
      )}
    </div>
  );
}
