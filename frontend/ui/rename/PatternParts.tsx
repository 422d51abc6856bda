// The pieces of the Name Builder: the tag chips, the pattern items and the drop zone that
// holds them, each wired to drag and drop.
import { useDraggable, useDroppable } from "@dnd-kit/core";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { ReactNode } from "react";
import type { PatternItem } from "../../models/records";
import { CHIP_SOURCE, chipDragId, PATTERN_ZONE_ID } from "../../lib/patterns/dragRules";
import { isCounter } from "../../lib/patterns/patternItems";
import { SPACE_TAG } from "../../lib/patterns/tags";

export interface SourceTagProps {
  tag: string;
  label: string;
  onClick: () => void;
  isAvailable?: boolean;
}

export function SourceTag({ tag, label, onClick, isAvailable = true }: SourceTagProps) {
  const { attributes, listeners, setNodeRef, isDragging } = useDraggable({
    id: chipDragId(tag),
    data: { from: CHIP_SOURCE, tag },
    disabled: !isAvailable,
  });
  const classes = ["rodivudivu-chip"];
  if (tag === SPACE_TAG) classes.push("rodivudivu-chip-space");
  if (!isAvailable) classes.push("rodivudivu-chip-unavailable");
  if (isDragging) classes.push("rodivudivu-dragging");
  return (
    <button
      ref={setNodeRef}
      type="button"
      className={classes.join(" ")}
      data-tag={tag}
      title={isAvailable ? undefined : "This metadata is not available in the selected files"}
      {...attributes}
      {...listeners}
      onClick={() => {
        if (isAvailable) onClick();
      }}
    >
      {label}
    </button>
  );
}

export interface PatternTagProps {
  item: PatternItem & { id: string };
  onRemove: (id: string) => void;
  getLabel: (key: string) => string;
}

export const patternItemText = (item: PatternItem, getLabel: (key: string) => string) =>
  item.type === "tag" ? `[${getLabel(item.value)}]` : item.value;

export function PatternTag({ item, onRemove, getLabel }: PatternTagProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: item.id,
    transition: { duration: 250, easing: "ease-in-out" },
  });
  const counter = isCounter(item);
  const classes = ["rodivudivu-item", item.type === "tag" ? "rodivudivu-item-tag" : "rodivudivu-item-text"];
  if (item.type === "tag" && item.value === SPACE_TAG) classes.push("rodivudivu-item-space");
  if (isDragging) classes.push("rodivudivu-dragging");
  return (
    <div
      ref={setNodeRef}
      className={classes.join(" ")}
      data-item-id={item.id}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      title={counter ? "Counter is required and cannot be removed" : "Double-click to remove"}
      onDoubleClick={() => {
        if (!counter) onRemove(item.id);
      }}
      {...attributes}
      {...listeners}
    >
      <span className="rodivudivu-item-label">{patternItemText(item, getLabel)}</span>
      {!counter && (
        <button
          type="button"
          className="rodivudivu-item-remove"
          aria-label="Remove"
          onPointerDown={(event) => event.stopPropagation()}
          onClick={() => onRemove(item.id)}
        >
          ×
        </button>
      )}
    </div>
  );
}

/** The Name Builder's area; `highlighted` while a drag is over it or over one of its items. */
export function PatternDropZone({ children, highlighted = false }: { children: ReactNode; highlighted?: boolean }) {
  const { setNodeRef, isOver } = useDroppable({ id: PATTERN_ZONE_ID });
  const over = isOver || highlighted;
  return (
    <div
      ref={setNodeRef}
      id="rodivudivu-pattern-zone"
      className={`rodivudivu-drop-zone${over ? " rodivudivu-drop-zone-over" : ""}`}
    >
      {children}
    </div>
  );
}

/** Where a dragged chip would land. */
export function InsertionMarker() {
  return <span className="rodivudivu-insert-marker" aria-hidden="true" />;
}
