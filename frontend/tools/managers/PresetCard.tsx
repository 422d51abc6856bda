// One card of a manager's grid: the usage marks, an optional icon tile, the texts, and while
// selected the Edit and Delete popup.
import type { ReactNode } from "react";
import type { PresetKind, UsageStore } from "../../bridge/records";
import { PresetMarks } from "../../ui/presets/PresetMarks";
import { ToolIcons } from "../../ui/toolIcons";
import { shownText } from "../../lib/userText";

/** What a card shows of its preset. */
export interface CardFace {
  title: string;
  subtitle: string;
  /** The icon tile left of the texts. */
  icon?: ReactNode;
  children?: ReactNode;
}

export interface PresetCardProps extends CardFace {
  kind: PresetKind;
  usageKey: string;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  selected: boolean;
  onSelect: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function PresetCard(props: PresetCardProps) {
  return (
    <div
      className={`preset-card${props.selected ? " selected" : ""}`}
      data-preset-card
      role="button"
      tabIndex={0}
      aria-pressed={props.selected}
      aria-label={shownText(props.title)}
      onClick={props.onSelect}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
          event.preventDefault();
          props.onSelect();
        }
      }}
    >
      <PresetMarks kind={props.kind} presetKey={props.usageKey} usage={props.usage} onTogglePin={props.onTogglePin} />
      {props.icon}
      <div className="preset-card-content">
        <div className="preset-card-title user-text">{shownText(props.title)}</div>
        <div className="preset-card-subtitle user-text">{shownText(props.subtitle)}</div>
        {props.children}
      </div>
      {props.selected && (
        <div className="action-buttons-popup" onClick={(event) => event.stopPropagation()}>
          <button type="button" className="action-button" onClick={props.onEdit}>
            <img src={ToolIcons.editPencil} alt="" className="action-icon" />
            Edit
          </button>
          <button type="button" className="action-button danger" onClick={props.onDelete}>
            <img src={ToolIcons.trash} alt="" className="action-icon" />
            Delete
          </button>
        </div>
      )}
    </div>
  );
}
