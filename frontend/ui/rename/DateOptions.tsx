// The builder's date settings: where the DATE comes from (and the per-frame summary), the
// custom day, the tools view's EXIF date option, and the DATE format.
import { frameDateFor, todayYmd } from "../../lib/dateHelpers";
import type { DateValue, FrameDates } from "../../models/records";
import { DATE_FORMAT_PRESETS } from "../../lib/patterns/tags";
import { plural } from "../../lib/plural";
import { RenameSection } from "./RenameSection";

const DATE_BUTTONS: readonly { value: DateValue; label: string }[] = [
  { value: "today", label: "Today" },
  { value: "file_creation", label: "Date of Scan" },
  { value: "custom_date", label: "Custom Date" },
  { value: "per_frame", label: "Per Frame" },
];

export interface FrameSummary {
  text: string;
  button: string;
}

export function frameSummary(
  photos: readonly string[],
  frameDates: FrameDates | undefined,
  fallback: string,
): FrameSummary {
  const dated = photos.filter((photo) => !!frameDates?.[photo]).length;
  if (dated === 0) return { text: "No frames dated yet. Undated frames use today.", button: "Assign dates →" };
  const days = new Set(photos.map((_, index) => frameDateFor(photos, index, frameDates, fallback || todayYmd())));
  const d = days.size;
  return {
    text: `${dated} of ${photos.length} frames dated · ${plural(d, "date", "dates")} on this roll. Undated frames follow the previous dated frame.`,
    button: "Edit dates →",
  };
}

export interface DateOptionsProps {
  isInWizard: boolean;
  photos: readonly string[];
  dateValue: DateValue;
  onDateValue: (value: DateValue) => void;
  customDateValue: string;
  onCustomDateValue: (value: string) => void;
  updateExifDates: boolean;
  onUpdateExifDates: (value: boolean) => void;
  frameDates?: FrameDates;
  onOpenFrameDates?: () => void;
  dateFormat: string;
  useCustomDate: boolean;
  customDateFormat: string;
  onPreset: (format: string) => void;
  onCustom: () => void;
  onCustomDateFormat: (format: string) => void;
}

/** A date format to choose: its name over an example of it. */
function FormatButton(props: { label: string; example: string; chosen: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className={`rodivudivu-format${props.chosen ? " rodivudivu-option-chosen" : ""}`}
      aria-pressed={props.chosen}
      onClick={props.onClick}
    >
      <span className="rodivudivu-format-label">{props.label}</span>
      <span className="rodivudivu-format-example">{props.example}</span>
    </button>
  );
}

export function DateOptions(props: DateOptionsProps) {
  const { isInWizard, dateValue, onOpenFrameDates, useCustomDate } = props;
  const buttons = DATE_BUTTONS.filter((b) => b.value !== "per_frame" || onOpenFrameDates);
  const summary =
    dateValue === "per_frame" && onOpenFrameDates
      ? frameSummary(props.photos, props.frameDates, props.customDateValue)
      : null;
  return (
    <>
      <RenameSection
        title="Date Value"
        tip="'Today' uses the current date, 'Date of Scan' reads each file's creation date, 'Custom Date' lets you pick one date for the roll, and 'Per Frame' lets you date frames individually."
      >
        {isInWizard && (
          <p className="rodivudivu-note">
            The capture date written to each photo and used by the DATE tag. Frames are timestamped in order so they
            sort correctly in Lightroom.
          </p>
        )}
        <div className="rodivudivu-date-buttons" role="group" aria-label="Date Value">
          {buttons.map((b) => (
            <button
              key={b.value}
              type="button"
              className={`rodivudivu-option${dateValue === b.value ? " rodivudivu-option-chosen" : ""}`}
              aria-pressed={dateValue === b.value}
              onClick={() => props.onDateValue(b.value)}
            >
              {b.label}
            </button>
          ))}
        </div>
        {summary && (
          <div className="rodivudivu-frame-summary">
            <span>{summary.text}</span>
            <button type="button" className="rodivudivu-frame-button" onClick={onOpenFrameDates}>
              {summary.button}
            </button>
          </div>
        )}
        {dateValue === "custom_date" && (
          <label className="rodivudivu-custom-date">
            <span className="rodivudivu-label">Select Date</span>
            <input
              type="date"
              id="rodivudivu-custom-date-input"
              className="form-input rodivudivu-date-input"
              value={props.customDateValue}
              onChange={(event) => props.onCustomDateValue(event.target.value)}
            />
          </label>
        )}
        {!isInWizard && dateValue !== "file_creation" && (
          <label className="rodivudivu-checkbox rodivudivu-exif-option">
            <input
              type="checkbox"
              checked={props.updateExifDates}
              onChange={(event) => props.onUpdateExifDates(event.target.checked)}
            />
            <span>
              Also update EXIF date metadata to match this date
              <small className="rodivudivu-note">
                This will set DateTimeOriginal, CreateDate, and other date fields in the file's metadata with sequential
                timestamps.
              </small>
            </span>
          </label>
        )}
      </RenameSection>
      <RenameSection
        title="Date Format"
        tip="Choose how the DATE tag formats dates in your filenames. You can use a preset or create a custom format."
      >
        <div className="rodivudivu-format-buttons">
          {DATE_FORMAT_PRESETS.map((preset) => (
            <FormatButton
              key={preset.format}
              label={preset.label}
              example={preset.example}
              chosen={!useCustomDate && props.dateFormat === preset.format}
              onClick={() => props.onPreset(preset.format)}
            />
          ))}
          <FormatButton
            label="CUSTOM"
            example={props.customDateFormat || "define your own"}
            chosen={useCustomDate}
            onClick={props.onCustom}
          />
        </div>
        {useCustomDate && (
          <div className="rodivudivu-custom-format">
            <input
              type="text"
              id="rodivudivu-custom-format-input"
              className="form-input"
              placeholder="e.g., YYYY/MM/DD"
              value={props.customDateFormat}
              onChange={(event) => props.onCustomDateFormat(event.target.value)}
            />
            <p className="rodivudivu-note">
              <strong>Format Guide:</strong> YYYY = 4-digit year, YY = 2-digit year, MM = 2-digit month, DD = 2-digit
              day. Use any separator (-, _) or none.
            </p>
          </div>
        )}
      </RenameSection>
    </>
  );
}
