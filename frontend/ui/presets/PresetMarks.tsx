// The star and the pin button in the top right corner of a preset card. Clicks on them never
// reach the card.
import type { MouseEvent } from "react";
import type { PresetKind, UsageStore } from "../../bridge/records";
import { PinGlyph } from "./PinGlyph";
import { plural } from "../../lib/plural";
import { MIN_COUNT } from "../../presets/presetSections";
import "./PresetMarks.css";

export interface PresetMarksProps {
  kind: PresetKind;
  presetKey: string;
  usage: UsageStore;
  onTogglePin: (kind: PresetKind, key: string) => void;
  cameraKey?: string;
}

export function presetMarkState(kind: PresetKind, key: string, usage: UsageStore, cameraKey = "") {
  const pinned = (usage.pinned?.[kind] ?? []).includes(key);
  const count = usage.usage?.[kind]?.[key]?.count ?? 0;
  const frequent = count >= MIN_COUNT;
  const recent =
    kind === "lens" &&
    cameraKey !== "" &&
    Object.prototype.hasOwnProperty.call(usage.camera_lens?.[cameraKey] ?? {}, key);
  let tooltip = "";
  if (recent) tooltip = "Recently used with this camera";
  else if (frequent) tooltip = `Frequently used (${plural(count, "time", "times")})`;
  return { pinned, count, frequent, recent, tooltip };
}

const swallow = (event: MouseEvent) => event.stopPropagation();

export function PresetMarks({ kind, presetKey, usage, onTogglePin, cameraKey = "" }: PresetMarksProps) {
  if (presetKey === "") return null;
  const { pinned, frequent, recent, tooltip } = presetMarkState(kind, presetKey, usage, cameraKey);
  const onPin = (event: MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
    onTogglePin(kind, presetKey);
  };
  return (
    <div className="preset-marks" onClick={swallow} onMouseDown={swallow}>
      {(frequent || recent) && !pinned && (
        <span
          className={`preset-marks__star${recent ? " preset-marks__star--recent" : ""}`}
          title={tooltip}
          aria-label={tooltip}
        >
          ★
        </span>
      )}
      <button
        type="button"
        className={`preset-marks__pin${pinned ? " preset-marks__pin--active" : ""}`}
        title={pinned ? "Unpin" : "Pin to top"}
        aria-label={pinned ? "Unpin" : "Pin to top"}
        aria-pressed={pinned}
        onMouseDown={swallow}
        onClick={onPin}
      >
        <PinGlyph size={13} />
      </button>
    </div>
  );
}
