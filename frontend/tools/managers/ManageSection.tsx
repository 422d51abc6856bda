// The list half of a manager: the count with sort and search, the filter chips, and the cards
// of the listed presets in their usage sections (or the text for none).
import type { ReactNode } from "react";
import type { PresetKind } from "../../bridge/records";
import type { FilterGroupData } from "../../ui/presets/FilterGroup";
import type { PresetRecords } from "../../presets/presetKinds";
import { ScrollableFilters } from "../../ui/presets/ScrollableFilters";
import { ManageHeader } from "./ManageHeader";
import { PresetCard } from "./PresetCard";
import { SectionedGrid } from "./SectionedGrid";
import type { PresetManager } from "./usePresetManager";

/** What a card shows of its preset. */
export interface CardFace {
  title: string;
  subtitle: string;
  icon?: ReactNode;
  children?: ReactNode;
}

export interface ManageSectionProps<K extends PresetKind, F> {
  manager: PresetManager<K, F>;
  /** Only the groups that have chips; none hides the filter row. */
  filterGroups: readonly FilterGroupData[];
  showClearButton: boolean;
  face: (preset: PresetRecords[K]) => CardFace;
  onEdit: () => void;
}

export function ManageSection<K extends PresetKind, F>({
  manager,
  filterGroups,
  showClearButton,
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
        sort={manager.sort}
        onSort={manager.setSort}
        search={manager.search}
        onSearch={manager.setSearch}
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
          card={(preset) => {
            const { title, subtitle, icon, children } = face(preset);
            return (
              <PresetCard
                kind={traits.kind}
                usageKey={traits.usageKey(preset)}
                usage={manager.usage}
                onTogglePin={(kind, key) => void manager.togglePin(kind, key)}
                selected={manager.selectedId === preset.id}
                onSelect={() => manager.pressCard(preset.id)}
                title={title}
                subtitle={subtitle}
                icon={icon}
                onEdit={onEdit}
                onDelete={manager.confirm.ask}
              >
                {children}
              </PresetCard>
            );
          }}
        />
      )}
    </div>
  );
}
