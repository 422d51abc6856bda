// The labelled separator line that heads a section of a preset grid.
import { PinGlyph } from "./PinGlyph";
import type { SectionTone } from "../../presets/presetSections";
import "./PresetMarks.css";

export interface PresetSectionHeaderProps {
  label: string;
  tone: SectionTone;
  compact?: boolean;
}

function Glyph({ tone }: { tone: SectionTone }) {
  switch (tone) {
    case "recent":
      return (
        <span className="preset-section-header__glyph" aria-hidden="true">
          ⟲
        </span>
      );
    case "pinned":
      return (
        <span className="preset-section-header__glyph" aria-hidden="true">
          <PinGlyph size={12} />
        </span>
      );
    case "frequent":
      return (
        <span className="preset-section-header__glyph" aria-hidden="true">
          ★
        </span>
      );
    case "all":
      return null;
  }
}

export function PresetSectionHeader({ label, tone, compact = false }: PresetSectionHeaderProps) {
  const classes = ["preset-section-header", `preset-section-header--${tone}`];
  if (compact) classes.push("preset-section-header--compact");
  return (
    <div role="separator" aria-label={label} className={classes.join(" ")}>
      <span className="preset-section-header__line" />
      <span className="preset-section-header__label">
        <Glyph tone={tone} />
        {label}
      </span>
      <span className="preset-section-header__line" />
    </div>
  );
}
