// The card grid of a manager, split into the usage sections, each opened by its header.
import type { ReactNode } from "react";
import { PresetSectionHeader } from "../../ui/presets/PresetSectionHeader";
import type { PresetSection } from "../../presets/presetSections";

export interface SectionedGridProps<T> {
  sections: readonly PresetSection<T>[];
  keyOf: (preset: T) => string;
  card: (preset: T) => ReactNode;
}

export function SectionedGrid<T>({ sections, keyOf, card }: SectionedGridProps<T>) {
  return (
    <div className="preset-cards-grid">
      {sections.flatMap((section) => [
        section.label ? (
          <PresetSectionHeader key={`header-${section.id}`} label={section.label} tone={section.tone} />
        ) : null,
        ...section.items.map((preset) => (
          <div key={keyOf(preset)} className="manager-card-cell">
            {card(preset)}
          </div>
        )),
      ])}
    </div>
  );
}
