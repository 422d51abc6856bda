// "Assign Dates": the roll's frames in a grid; select frames, pick a day and assign it. A frame
// without its own date shows the date it follows.
import { useState } from "react";
import { formatDateLabel, todayYmd } from "../../lib/dateHelpers";
import { readInvertPreviews, writeInvertPreviews } from "../../lib/invertPreviews";
import type { FrameDates as FrameDatesMap } from "../../models/records";
import {
  assignDate,
  assignLabel,
  clearDates,
  clickFrame,
  datedCount,
  effectiveDates,
  framesShowing,
  NO_SELECTION,
  rollDates,
  type Selection,
} from "./frameDateRules";
import "./FrameDates.css";

export interface FrameDatesProps {
  photos: string[];
  thumbnails: Record<string, string>;
  frameDates: FrameDatesMap;
  fallbackDate: string;
  onChange: (frameDates: FrameDatesMap) => void;
  onDone: () => void;
}

export function FrameDates({ photos, thumbnails, frameDates, fallbackDate, onChange, onDone }: FrameDatesProps) {
  const [selection, setSelection] = useState<Selection>(NO_SELECTION);
  const [picked, setPicked] = useState(() => fallbackDate || todayYmd());
  const [invert, setInvert] = useState(() => readInvertPreviews());

  const effective = effectiveDates(photos, frameDates, fallbackDate);
  const dates = rollDates(photos, frameDates, fallbackDate);
  const count = selection.selected.size;

  const assign = () => {
    onChange(assignDate(photos, frameDates, selection.selected, picked));
    setSelection(NO_SELECTION);
  };
  const clear = () => {
    onChange(clearDates(photos, frameDates, selection.selected));
    setSelection(NO_SELECTION);
  };
  const toggleInvert = (on: boolean) => {
    setInvert(on);
    writeInvertPreviews(on);
  };

  return (
    <div id="frame-dates-root" className="frame-dates-root">
      <div className="frame-dates-header">
        <div>
          <h2 className="frame-dates-title">Assign Dates</h2>
          <p className="frame-dates-help">
            Click a frame, shift-click for a range, then choose a date. Frames without their own date follow the
            previous dated frame.
          </p>
        </div>
        <button type="button" id="frame-dates-done" className="frame-dates-button frame-dates-active" onClick={onDone}>
          Done
        </button>
      </div>
      <div className="frame-dates-body">
        <div className="frame-dates-panel hide-scrollbar">
          <label className="frame-dates-label" htmlFor="frame-dates-date">
            Date for selected frames
          </label>
          <input
            id="frame-dates-date"
            type="date"
            className="frame-dates-date"
            value={picked}
            onChange={(event) => setPicked(event.target.value)}
          />
          <button
            type="button"
            id="frame-dates-assign"
            className={`frame-dates-button${count > 0 ? " frame-dates-active" : ""}`}
            disabled={count === 0 || !picked}
            onClick={assign}
          >
            {assignLabel(count)}
          </button>
          <div className="frame-dates-row">
            <button
              type="button"
              className="frame-dates-button"
              onClick={() => setSelection({ selected: new Set(photos.map((_, i) => i)), anchor: selection.anchor })}
            >
              Select all
            </button>
            <button type="button" className="frame-dates-button" disabled={count === 0} onClick={clear}>
              Clear date
            </button>
          </div>
          <div className="frame-dates-list">
            <h3 className="frame-dates-list-heading">
              Dates on this roll · {datedCount(photos, frameDates)}/{photos.length} set
            </h3>
            {dates.length === 0 && <p className="frame-dates-empty">No dates yet.</p>}
            {dates.map(({ date, count: frames }) => (
              <button
                key={date}
                type="button"
                className="frame-dates-list-entry"
                title="Select the frames with this date"
                onClick={() => {
                  setSelection({
                    selected: framesShowing(photos, frameDates, fallbackDate, date),
                    anchor: selection.anchor,
                  });
                  setPicked(date);
                }}
              >
                <span>{formatDateLabel(date)}</span>
                <span className="frame-dates-list-count">{frames}</span>
              </button>
            ))}
          </div>
          <label className="frame-dates-invert">
            <input type="checkbox" checked={invert} onChange={(event) => toggleInvert(event.target.checked)} />
            Invert previews
          </label>
        </div>
        <div className="frame-dates-grid hide-scrollbar" role="listbox" aria-multiselectable="true" aria-label="Frames">
          {photos.map((photo, index) => {
            const own = !!frameDates[photo];
            const day = effective[index];
            const selected = selection.selected.has(index);
            const thumbnail = thumbnails[photo];
            return (
              <div
                key={photo}
                role="option"
                aria-selected={selected}
                data-frame={index + 1}
                className={`frame-dates-tile${selected ? " frame-dates-tile-selected" : ""}`}
                onMouseDown={(event) => event.preventDefault()}
                onClick={(event) => {
                  event.preventDefault();
                  setSelection((s) =>
                    clickFrame(s, index, { toggle: event.metaKey || event.ctrlKey, shift: event.shiftKey }),
                  );
                }}
              >
                {thumbnail ? (
                  <img
                    src={thumbnail}
                    alt={`Frame ${index + 1}`}
                    draggable={false}
                    className={`frame-dates-thumb${invert ? " frame-dates-inverted" : ""}`}
                  />
                ) : (
                  <span className="frame-dates-placeholder">Frame {index + 1}</span>
                )}
                <span className="frame-dates-badge">{index + 1}</span>
                <span className={`frame-dates-day${own ? " frame-dates-day-own" : " frame-dates-day-inherited"}`}>
                  {day ? formatDateLabel(day) : "No date"}
                </span>
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
