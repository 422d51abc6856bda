// RodiVudivu, the rename pattern builder: chips and custom text dragged or clicked into a
// pattern, the counter and date settings, and example names. In the tools view it renames the
// chosen photos; in the wizard it reports every value to the destination step.
import {
  closestCenter,
  DndContext,
  DragOverlay,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext, type SortingStrategy } from "@dnd-kit/sortable";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import rodivudivuIcon from "../../assets/icons/rodivudivu.svg";
import { errorText } from "../../bridge/platform";
import { todayYmd } from "../../lib/dateHelpers";
import { AlertModal } from "../dialogs/Modal";
import { useShell } from "../ShellContext";
import { applyDrop, insertionIndex, isChipDrag } from "../../lib/patterns/dragRules";
import {
  chipOrder,
  exampleSegments,
  hasIncompleteMetadata,
  type ExampleContext,
} from "../../lib/patterns/exampleNames";
import {
  addCustomText,
  appendItem,
  makeCounterItem,
  makeTagItem,
  removeItem,
  startingPattern,
  type EditableItem,
} from "../../lib/patterns/patternItems";
import { DEFAULT_DATE_FORMAT, tagLabel } from "../../lib/patterns/tags";
import { targetExtension } from "../../lib/rollTags/targets";
import type { CameraData, DateValue, FilmData, FrameDates, LensData, PatternItem } from "../../models/records";
import { applyRename, type RenameRequest } from "./applyRename";
import { DateOptions } from "./DateOptions";
import { ExamplesBox, type ExampleRow } from "./ExamplesBox";
import { InfoTip } from "./InfoTip";
import { RenameSection } from "./RenameSection";
import { InsertionMarker, PatternDropZone, PatternTag, patternItemText, SourceTag } from "./PatternParts";
import { PHOTO_EXTENSIONS, photoCountText, photosOf } from "./photoFiles";
import { usePhotoReads } from "./usePhotoReads";
import { isCalendarDay, NO_CUSTOM_DAY_TEXT, toolsExampleRows } from "./toolsExamples";
import { useRenamePreview } from "./useRenamePreview";
import "./RodiVudivu.css";

export interface RodiVudivuProps {
  droppedFiles?: string[];
  onDroppedFilesConsumed?: () => void;
  onPatternChange?: (pattern: PatternItem[]) => void;
  onCounterPaddingChange?: (padding: number) => void;
  onDateFormatChange?: (format: string) => void;
  onUseCustomDateChange?: (useCustom: boolean) => void;
  onCustomDateFormatChange?: (format: string) => void;
  onReplaceDashesChange?: (replace: boolean) => void;
  onDateValueChange?: (value: DateValue) => void;
  onCustomDateValueChange?: (value: string) => void;
  onUseExistingFilenamesChange?: (use: boolean) => void;
  initialPattern?: PatternItem[];
  initialCounterPadding?: number;
  initialDateFormat?: string;
  initialUseCustomDate?: boolean;
  initialCustomDateFormat?: string;
  initialReplaceDashes?: boolean;
  initialDateValue?: DateValue;
  initialCustomDateValue?: string;
  initialUseExistingFilenames?: boolean;
  hidePhotoSelection?: boolean;
  hideUseExistingFilenames?: boolean;
  filmData?: FilmData | null;
  cameraData?: CameraData | null;
  lensData?: LensData | null;
  isInWizard?: boolean;
  frameDates?: FrameDates;
  onOpenFrameDates?: () => void;
}

/** The element the drag overlay is drawn into in the wizard, so that it follows the pointer
 * inside the sliding pane. */
export const WIZARD_OVERLAY_ROOT = "destination-settings-root";

// Pattern items make room only for one of their own; a chip dragged in shows a marker instead.
const itemsOnlyStrategy: SortingStrategy = (args) =>
  args.activeIndex < 0 ? null : horizontalListSortingStrategy(args);

interface DragState {
  activeId: string;
  fromChips: boolean;
  tag?: string;
  insertAt: number | null;
}

/** Calls `report` with `value` on the first showing and after every change of it. */
function useReport<T>(value: T, report: ((value: T) => void) | undefined) {
  const latest = useRef(report);
  latest.current = report;
  useEffect(() => {
    latest.current?.(value);
  }, [value]);
}

export function RodiVudivu(props: RodiVudivuProps) {
  const {
    droppedFiles,
    hidePhotoSelection = false,
    hideUseExistingFilenames = false,
    isInWizard = false,
    filmData,
    cameraData,
    lensData,
    frameDates,
    onOpenFrameDates,
  } = props;
  const { platform, log } = useShell();

  const [photos, setPhotos] = useState<string[]>([]);
  const [pattern, setPattern] = useState<EditableItem[]>(() => startingPattern(props.initialPattern ?? []));
  const [customText, setCustomText] = useState("");
  const [textOpen, setTextOpen] = useState(false);
  const [counterPadding, setCounterPadding] = useState(props.initialCounterPadding ?? 3);
  const [dateFormat, setDateFormat] = useState(props.initialDateFormat ?? DEFAULT_DATE_FORMAT);
  const [useCustomDate, setUseCustomDate] = useState(props.initialUseCustomDate ?? false);
  const [customDateFormat, setCustomDateFormat] = useState(props.initialCustomDateFormat ?? "");
  const [replaceDashes, setReplaceDashes] = useState(props.initialReplaceDashes ?? false);
  const [dateValue, setDateValue] = useState<DateValue>(props.initialDateValue ?? "file_creation");
  const [customDateValue, setCustomDateValue] = useState(() => props.initialCustomDateValue || todayYmd());
  const [useExisting, setUseExisting] = useState(props.initialUseExistingFilenames ?? false);
  const [updateExifDates, setUpdateExifDates] = useState(false);
  const [renaming, setRenaming] = useState(false);
  const [drag, setDrag] = useState<DragState | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [success, setSuccess] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const justDragged = useRef(false);

  useReport(pattern, props.onPatternChange);
  useReport(counterPadding, props.onCounterPaddingChange);
  useReport(dateFormat, props.onDateFormatChange);
  useReport(useCustomDate, props.onUseCustomDateChange);
  useReport(customDateFormat, props.onCustomDateFormatChange);
  useReport(replaceDashes, props.onReplaceDashesChange);
  useReport(dateValue, props.onDateValueChange);
  useReport(customDateValue, props.onCustomDateValueChange);
  useReport(useExisting, props.onUseExistingFilenamesChange);

  // Handed-in files are compared by content: a parent that renders again with an equal list
  // must not reset the photos.
  const droppedKey = JSON.stringify(droppedFiles ?? []);
  const consumed = useRef(props.onDroppedFilesConsumed);
  consumed.current = props.onDroppedFilesConsumed;
  useEffect(() => {
    const handed = JSON.parse(droppedKey) as string[];
    if (handed.length === 0) return;
    const kept = photosOf(handed);
    if (kept.length > 0) {
      setPhotos(kept);
      void log.debugLog(`RodiVudivu: Loaded ${kept.length} photos via drag & drop`);
    }
    consumed.current?.();
  }, [droppedKey, log]);

  const { fileStats, liveMetadata } = usePhotoReads(photos, !isInWizard);

  const selectPhotos = async () => {
    void log.debugLog("RodiVudivu: Opening file dialog for photo selection");
    try {
      const chosen = await platform.dialogs.open({
        multiple: true,
        directory: false,
        filters: [{ name: "Images", extensions: [...PHOTO_EXTENSIONS] }],
      });
      const list = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
      if (list.length > 0) {
        setPhotos(list);
        void log.debugLog(`RodiVudivu: Selected ${list.length} photos via dialog`);
      }
    } catch (error) {
      log.reportError("RodiVudivu", "Error selecting photos:", error);
      void log.debugLog(`RodiVudivu: Error selecting photos - ${errorText(error)}`);
    }
  };

  const now = new Date();
  const context: ExampleContext = {
    isInWizard,
    photos,
    pattern,
    counterPadding,
    dateFormat,
    useCustomDate,
    customDateFormat,
    replaceDashes,
    dateValue,
    customDateValue,
    frameDates,
    fileStats,
    liveMetadata,
    filmData,
    cameraData,
    lensData,
    now,
  };
  const chips = chipOrder(context);
  const incomplete = !isInWizard && hasIncompleteMetadata(context);

  // A custom date left empty is no date: nothing is named until a day is chosen.
  const customDayMissing = dateValue === "custom_date" && !isCalendarDay(customDateValue);
  const request: RenameRequest | null =
    !isInWizard && photos.length > 0 && pattern.length > 0 && !customDayMissing
      ? {
          photos,
          pattern,
          counterPadding,
          dateFormat: useCustomDate ? customDateFormat : dateFormat,
          replaceDashes,
          dateValue,
          customDateValue,
        }
      : null;
  const preview = useRenamePreview(request);

  // The wizard previews the names its batch will write; the tools view shows only the back
  // end's own names, which are exactly what Apply Rename gives.
  const examples: { rows: ExampleRow[]; message: string | null } = isInWizard
    ? {
        rows: Array.from({ length: expanded ? photos.length : 3 }, (_, i) => ({
          segments: exampleSegments(context, i + 1),
          // The extension the tagged file gets: a TIFF stays ".tif", a camera-raw file ".dng".
          extension: photos[i] ? targetExtension(photos[i]) : ".jpg",
        })),
        message: null,
      }
    : customDayMissing
      ? { rows: [], message: NO_CUSTOM_DAY_TEXT }
      : toolsExampleRows(preview ?? { kind: "waiting", stale: null }, photos.length, expanded);

  // Pointer only: Enter and Space on a chip stay a click that adds it at the end.
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));

  const onDragStart = ({ active }: DragStartEvent) => {
    const data = active.data.current;
    setDrag({
      activeId: String(active.id),
      fromChips: isChipDrag(data),
      tag: isChipDrag(data) ? data.tag : undefined,
      insertAt: null,
    });
  };
  const onDragOver = ({ over }: DragOverEvent) => {
    setDrag((d) => (d ? { ...d, insertAt: insertionIndex(pattern, over ? String(over.id) : null) } : d));
  };
  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setPattern((p) =>
      applyDrop(p, { activeId: String(active.id), data: active.data.current, overId: over ? String(over.id) : null }),
    );
    setDrag(null);
    justDragged.current = true;
    setTimeout(() => {
      justDragged.current = false;
    }, 0);
  };

  const addTag = (tag: string) => {
    if (justDragged.current) return;
    setPattern((p) => appendItem(p, makeTagItem(tag)));
  };
  const remove = (id: string) => setPattern((p) => removeItem(p, id));

  const closeText = () => {
    setCustomText("");
    setTextOpen(false);
  };

  const apply = async () => {
    if (!request) return;
    setRenaming(true);
    try {
      const outcome = await applyRename(platform, log, request, updateExifDates);
      if (outcome.ok) {
        setSuccess(outcome.message);
        setPhotos([]);
        setPattern([makeCounterItem()]);
      } else {
        setFailure(outcome.message);
        if (outcome.photos) setPhotos(outcome.photos);
      }
    } finally {
      setRenaming(false);
    }
  };

  const overlayItem = drag
    ? drag.fromChips
      ? { text: tagLabel(drag.tag ?? ""), chip: true }
      : (() => {
          const item = pattern.find((p) => p.id === drag.activeId);
          return item ? { text: patternItemText(item, tagLabel), chip: false } : null;
        })()
    : null;
  const overlay: ReactNode = (
    <DragOverlay dropAnimation={null}>
      {overlayItem && (
        <div
          className={
            overlayItem.chip
              ? "rodivudivu-chip rodivudivu-overlay"
              : "rodivudivu-item rodivudivu-item-tag rodivudivu-overlay"
          }
        >
          {overlayItem.text}
        </div>
      )}
    </DragOverlay>
  );
  const overlayRoot = isInWizard ? document.getElementById(WIZARD_OVERLAY_ROOT) : null;
  const markerAt = drag?.fromChips ? drag.insertAt : null;

  const patternChildren: ReactNode[] = [];
  pattern.forEach((item, index) => {
    if (markerAt === index) patternChildren.push(<InsertionMarker key="marker" />);
    patternChildren.push(<PatternTag key={item.id} item={item} onRemove={remove} getLabel={tagLabel} />);
  });
  if (markerAt !== null && markerAt >= pattern.length) patternChildren.push(<InsertionMarker key="marker" />);

  return (
    <div id="rodivudivu-root" className={`rodivudivu-root${isInWizard ? " rodivudivu-in-wizard" : ""}`}>
      <div id="rodivudivu-header" className="rodivudivu-header">
        <img src={rodivudivuIcon} alt="" className="rodivudivu-icon" />
        <div>
          <h2 className="rodivudivu-title">RodiVudivu</h2>
          <p className="rodivudivu-subtitle">
            Rename your photos using embedded metadata with custom patterns and formatting.
          </p>
        </div>
      </div>

      {!hideUseExistingFilenames && (
        <label className="rodivudivu-card rodivudivu-checkbox" id="rodivudivu-use-existing">
          <input type="checkbox" checked={useExisting} onChange={(event) => setUseExisting(event.target.checked)} />
          <span>
            <span className="rodivudivu-card-title">Use existing filenames</span>
            <small className="rodivudivu-note">Keep the original filenames without renaming</small>
          </span>
        </label>
      )}

      {!useExisting && (
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          onDragStart={onDragStart}
          onDragOver={onDragOver}
          onDragEnd={onDragEnd}
          onDragCancel={() => setDrag(null)}
        >
          {!hidePhotoSelection && (
            <div className="rodivudivu-photo-row">
              <button
                type="button"
                id="rodivudivu-select-photos"
                className="btn rodivudivu-button"
                onClick={() => void selectPhotos()}
              >
                Select Photos
              </button>
              <div id="rodivudivu-photo-count" className="rodivudivu-photo-count">
                {photos.length > 0 ? photoCountText(photos.length) : "No photos selected (or drag and drop files)"}
              </div>
            </div>
          )}

          <RenameSection
            title="Available Metadata Tags"
            tip="Click or drag these tags to add them to your filename pattern. Each tag will be replaced with actual photo metadata."
          >
            <p className="rodivudivu-note">Drag tags to the Name Builder below or click to add at the end</p>
            <div id="rodivudivu-chips" className="rodivudivu-chips">
              {chips.map(({ tag, available }) => (
                <SourceTag
                  key={tag}
                  tag={tag}
                  label={tagLabel(tag)}
                  isAvailable={available}
                  onClick={() => addTag(tag)}
                />
              ))}
              <button
                type="button"
                id="rodivudivu-custom-text-button"
                className="rodivudivu-custom-text-button"
                title="Add custom text"
                onClick={() => setTextOpen(true)}
              >
                + Custom Text
              </button>
            </div>
          </RenameSection>

          {incomplete && (
            <div className="rodivudivu-warning" role="status">
              ⚠️ <strong>Incomplete Metadata Detected:</strong> Some files in your selection are missing metadata fields
              used in your filename pattern. Files without this information will have those fields omitted from their
              renamed filename.
            </div>
          )}

          <RenameSection
            title="Name Builder"
            tip="Build your filename pattern here. Drag to reorder, double-click or click × to remove tags. The order of tags determines your final filename. Note: COUNTER is required and cannot be removed."
          >
            <SortableContext items={pattern.map((p) => p.id)} strategy={itemsOnlyStrategy}>
              <PatternDropZone highlighted={drag !== null && drag.insertAt !== null}>
                {pattern.length === 0 && !textOpen && (
                  <span className="rodivudivu-empty">Drag tags here to build your filename pattern</span>
                )}
                {patternChildren}
                {textOpen && (
                  <span className="rodivudivu-text-entry">
                    <input
                      type="text"
                      id="rodivudivu-custom-text-input"
                      className="rodivudivu-text-input"
                      placeholder="Type custom text..."
                      autoFocus
                      value={customText}
                      onChange={(event) => setCustomText(event.target.value)}
                      onKeyDown={(event) => {
                        if (event.key === "Enter" && customText.trim()) {
                          setPattern((p) => addCustomText(p, customText));
                          closeText();
                        } else if (event.key === "Escape") {
                          closeText();
                        }
                      }}
                      onBlur={() => {
                        if (!customText.trim()) closeText();
                      }}
                    />
                    <span className="rodivudivu-note">
                      Press <kbd className="rodivudivu-key">Enter</kbd> to add
                    </span>
                  </span>
                )}
              </PatternDropZone>
            </SortableContext>
          </RenameSection>

          {pattern.length > 0 && photos.length > 0 && (
            <ExamplesBox
              rows={examples.rows}
              message={examples.message}
              photoCount={photos.length}
              expanded={expanded}
              onToggle={() => setExpanded((e) => !e)}
            />
          )}

          <div className="rodivudivu-row">
            <RenameSection
              title="Counter Padding"
              tip="Set how many digits the COUNTER tag uses. For example, 3 digits = 001, 002, 003..."
            >
              <div className="rodivudivu-counter">
                <button
                  type="button"
                  className="rodivudivu-counter-button"
                  aria-label="Fewer digits"
                  disabled={counterPadding <= 1}
                  onClick={() => setCounterPadding((p) => Math.max(1, p - 1))}
                >
                  −
                </button>
                <div className="rodivudivu-counter-value" id="rodivudivu-counter-value">
                  <span className="rodivudivu-counter-sample">{"1".padStart(counterPadding, "0")}</span>
                  <span className="rodivudivu-counter-digits">{counterPadding} digits</span>
                </div>
                <button
                  type="button"
                  className="rodivudivu-counter-button"
                  aria-label="More digits"
                  disabled={counterPadding >= 6}
                  onClick={() => setCounterPadding((p) => Math.min(6, p + 1))}
                >
                  +
                </button>
              </div>
            </RenameSection>
            <label className="rodivudivu-checkbox rodivudivu-dashes">
              <input
                type="checkbox"
                checked={replaceDashes}
                onChange={(event) => setReplaceDashes(event.target.checked)}
              />
              <span>Replace spaces with dashes</span>
              <InfoTip text="When enabled, all spaces in metadata values and SPACE tags will be replaced with dashes (-)." />
            </label>
          </div>

          <DateOptions
            isInWizard={isInWizard}
            photos={photos}
            dateValue={dateValue}
            onDateValue={setDateValue}
            customDateValue={customDateValue}
            onCustomDateValue={setCustomDateValue}
            updateExifDates={updateExifDates}
            onUpdateExifDates={setUpdateExifDates}
            frameDates={frameDates}
            onOpenFrameDates={onOpenFrameDates}
            dateFormat={dateFormat}
            useCustomDate={useCustomDate}
            customDateFormat={customDateFormat}
            onPreset={(format) => {
              setDateFormat(format);
              setUseCustomDate(false);
            }}
            onCustom={() => setUseCustomDate(true)}
            onCustomDateFormat={setCustomDateFormat}
          />

          {!isInWizard && photos.length > 0 && pattern.length > 0 && (
            <button
              type="button"
              id="rodivudivu-apply"
              className="btn rodivudivu-apply"
              disabled={renaming || !request}
              onClick={() => void apply()}
            >
              {renaming ? "Renaming..." : "Apply Rename"}
            </button>
          )}
          {overlayRoot ? createPortal(overlay, overlayRoot) : overlay}
        </DndContext>
      )}

      <AlertModal
        isOpen={success !== null}
        onClose={() => setSuccess(null)}
        title="Success"
        message={success ?? ""}
        type="success"
      />
      <AlertModal
        isOpen={failure !== null}
        onClose={() => setFailure(null)}
        title="Error"
        message={failure ?? ""}
        type="error"
      />
    </div>
  );
}
