// A card of the film or camera sidebar: its usage marks, an optional icon, the preset's name,
// a second line where there is one, and a small line below.
import type { ReactNode } from "react";
import type { PresetKind, UsageStore } from "../../bridge/records";
import { PresetMarks } from "../../ui/presets/PresetMarks";
import { UserText } from "../../ui/UserText";
import { CardButton } from "./CardButton";

export interface SidebarCardProps {
  kind: "film" | "camera";
  presetKey: string;
  name: string;
  /** The second line, or null for none. */
  line: string | null;
  small: ReactNode;
  icon?: string;
  selected: boolean;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  onLoad: () => void;
}

export function SidebarCard({
  kind,
  presetKey,
  name,
  line,
  small,
  icon,
  selected,
  usage,
  onTogglePin,
  onLoad,
}: SidebarCardProps) {
  return (
    <CardButton
      className={`wizard-sidebar-card ${kind}-preset-card${selected ? " wizard-sidebar-card--selected" : ""}`}
      pressed={selected}
      spacePicks
      onPick={onLoad}
    >
      <PresetMarks kind={kind} presetKey={presetKey} usage={usage} onTogglePin={onTogglePin} />
      {icon !== undefined && <img className="wizard-sidebar-card__icon" src={icon} alt="" />}
      <div className="wizard-sidebar-card__text">
        <UserText className="wizard-sidebar-card__name" text={name} />
        {line !== null && <UserText className="wizard-sidebar-card__line" text={line} />}
        {small}
      </div>
    </CardButton>
  );
}
