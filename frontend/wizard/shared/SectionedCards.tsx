// The card grid of the film and camera sidebars: each usage section's header, then its cards,
// side by side in one grid.
import type { ReactNode } from "react";
import type { PresetSection } from "../../presets/presetSections";
import { PresetSectionHeader } from "../../ui/presets/PresetSectionHeader";

export interface SectionedCardsProps<T> {
  gridId: string;
  sections: readonly PresetSection<T>[];
  card: (item: T) => ReactNode;
}

export function SectionedCards<T>({ gridId, sections, card }: SectionedCardsProps<T>) {
  return (
    <div id={gridId} className="preset-cards-grid">
      {sections.map((section) => [
        section.label ? (
          <PresetSectionHeader key={`header-${section.id}`} label={section.label} tone={section.tone} />
        ) : null,
        ...section.items.map(card),
      ])}
    </div>
  );
}
