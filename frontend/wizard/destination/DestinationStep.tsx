// "Destination Settings": write the photos in place or copy them to a folder, name them with
// the rename pattern builder, choose their capture dates (per frame in the frame dates
// editor), and be told when camera-raw photos will become DNG files.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import destinationIcon from "../../assets/icons/new-destination.svg";
import { todayYmd } from "../../lib/dateHelpers";
import { loadPreviews, THUMBNAIL_PX } from "../../lib/previewsClient";
import { plural } from "../../lib/plural";
import { PressedButton } from "../../ui/PressedButton";
import { useShell } from "../../ui/ShellContext";
import { RodiVudivu } from "../../ui/rename";
import { isProprietaryRaw } from "../../lib/rawFormats";
import { batchTargets, namingProblem } from "../../lib/rollTags/targets";
import type { DestinationType, FrameDates as FrameDatesMap } from "../../models/records";
import type { DestinationStepProps } from "../stepProps";
import { canContinue, destinationRecord, initialValues, type DestinationValues } from "./destinationRecord";
import { FrameDates } from "./FrameDates";
import { RawConversionNotice } from "./RawConversionNotice";
import { noticeDismissed } from "./rawNotice";
import "./DestinationStep.css";

const METHODS: readonly { value: DestinationType; title: string; text: string }[] = [
  {
    value: "overwrite",
    title: "Use Existing Folder",
    text: "Keep files in their current location and apply changes directly",
  },
  { value: "copy", title: "Create Copies", text: "Preserve original files and create copies in a new location" },
];

export function DestinationStep({
  photos,
  filmData,
  cameraData,
  lensData,
  existingSettings,
  onBack,
  onComplete,
  transitionDirection = "forward",
  animateBottomNav = false,
}: DestinationStepProps) {
  const { platform, log } = useShell();
  const [values, setValues] = useState<DestinationValues>(() => initialValues(existingSettings));
  const [editorOpen, setEditorOpen] = useState(false);
  const [thumbnails, setThumbnails] = useState<Record<string, string>>({});
  const [noticeOpen, setNoticeOpen] = useState(false);

  const set = useCallback(<K extends keyof DestinationValues>(key: K) => {
    return (value: DestinationValues[K]) => setValues((v) => (v[key] === value ? v : { ...v, [key]: value }));
  }, []);
  const setters = useMemo(
    () => ({
      onPatternChange: set("filenamePattern"),
      onCounterPaddingChange: set("counterPadding"),
      onDateFormatChange: set("dateFormat"),
      onUseCustomDateChange: set("useCustomDate"),
      onCustomDateFormatChange: set("customDateFormat"),
      onReplaceDashesChange: set("replaceDashes"),
      onDateValueChange: set("dateValue"),
      onCustomDateValueChange: set("customDateValue"),
      onUseExistingFilenamesChange: set("useExistingFilenames"),
    }),
    [set],
  );

  const photosKey = JSON.stringify(photos);
  const rawFileCount = useMemo(() => (JSON.parse(photosKey) as string[]).filter(isProprietaryRaw).length, [photosKey]);

  // Shown with a new photo list: the notice opens for camera-raw photos unless dismissed.
  useEffect(() => {
    if (rawFileCount > 0 && !noticeDismissed()) setNoticeOpen(true);
  }, [photosKey, rawFileCount]);

  // Thumbnails for the editor, loaded once while it is open; late arrivals are dropped.
  const loadTurn = useRef(0);
  const editorTurn = useRef<number | null>(null);
  useEffect(() => {
    loadTurn.current += 1;
    editorTurn.current = null;
    setThumbnails({});
  }, [photosKey]);
  useEffect(() => {
    if (!editorOpen) {
      editorTurn.current = null;
      return;
    }
    const list = JSON.parse(photosKey) as string[];
    if (list.length === 0 || Object.keys(thumbnails).length > 0 || editorTurn.current !== null) return;
    const turn = loadTurn.current;
    editorTurn.current = turn;
    void loadPreviews(platform, list, THUMBNAIL_PX, (path, entry) => {
      if (!entry.url || editorTurn.current !== turn || loadTurn.current !== turn) return;
      const url = entry.url;
      setThumbnails((t) => ({ ...t, [path]: url }));
    });
  }, [editorOpen, photosKey, platform, thumbnails]);

  const chooseFolder = async () => {
    try {
      const chosen = await platform.dialogs.open({
        directory: true,
        multiple: false,
        title: "Select Destination Folder",
      });
      const folder = Array.isArray(chosen) ? chosen[0] : chosen;
      if (folder) set("destinationPath")(folder);
    } catch (error) {
      log.reportError("DestinationStep", "Error selecting destination:", error);
    }
  };

  if (editorOpen) {
    return (
      <FrameDates
        photos={photos}
        thumbnails={thumbnails}
        frameDates={values.frameDates}
        fallbackDate={values.customDateValue || todayYmd()}
        onChange={(frameDates: FrameDatesMap) => set("frameDates")(frameDates)}
        onDone={() => setEditorOpen(false)}
      />
    );
  }

  // The names Apply would give, checked here so that a roll is not sent on to be refused.
  const nameProblem = namingProblem(
    photos,
    batchTargets(
      { photos, scanDates: {}, filmData, cameraData, lensData, destinationSettings: destinationRecord(values) },
      new Date(),
    ),
  );

  const n = photos.length;
  const enter = transitionDirection === "backward" ? "wizard-pane-enter-from-left" : "wizard-pane-enter-from-right";
  return (
    <div id="destination-settings-root" className="destination-settings-root">
      <RawConversionNotice isOpen={noticeOpen} onClose={() => setNoticeOpen(false)} rawFileCount={rawFileCount} />
      <div id="destination-settings-header" className="destination-settings-header">
        <img src={destinationIcon} alt="destination" className="wizard-step-header-icon" />
        <div>
          <h1 className="destination-settings-title">Destination Settings</h1>
          <p className="destination-settings-subtitle">
            Configure how your {plural(n, "photo", "photos")} will be processed and where they'll be saved.
          </p>
        </div>
      </div>
      <div id="destination-settings-content" className={`destination-settings-content ${enter}`}>
        <div id="destination-settings-content-inner" className="destination-settings-content-inner">
          <section className="destination-section">
            <h2 className="destination-section-title">Processing Method</h2>
            <div className="destination-methods">
              {METHODS.map((method) => (
                <PressedButton
                  key={method.value}
                  id={`destination-method-${method.value}`}
                  className="destination-method"
                  pressedClassName="destination-method-selected"
                  pressed={values.destinationType === method.value}
                  onClick={() => set("destinationType")(method.value)}
                >
                  <span className="destination-method-title">{method.title}</span>
                  <span className="destination-method-text">{method.text}</span>
                </PressedButton>
              ))}
            </div>
          </section>
          {values.destinationType === "copy" && (
            <section className="destination-section">
              <h2 className="destination-section-title">Destination Folder</h2>
              <div className="destination-folder-row">
                <button
                  type="button"
                  id="destination-choose-folder"
                  className="btn destination-choose"
                  onClick={() => void chooseFolder()}
                >
                  Choose Folder
                </button>
                <div
                  id="destination-folder"
                  className={`destination-folder${values.destinationPath ? "" : " destination-folder-none"}`}
                >
                  {values.destinationPath || "No folder selected"}
                </div>
              </div>
            </section>
          )}
          <section className="destination-section">
            <h2 className="destination-section-title">Filename Configuration</h2>
            <div className="destination-builder-frame">
              <RodiVudivu
                droppedFiles={photos}
                isInWizard
                hidePhotoSelection
                filmData={filmData}
                cameraData={cameraData}
                lensData={lensData}
                frameDates={values.frameDates}
                onOpenFrameDates={() => setEditorOpen(true)}
                initialPattern={values.filenamePattern}
                initialCounterPadding={values.counterPadding}
                initialDateFormat={values.dateFormat}
                initialUseCustomDate={values.useCustomDate}
                initialCustomDateFormat={values.customDateFormat}
                initialReplaceDashes={values.replaceDashes}
                initialDateValue={values.dateValue}
                initialCustomDateValue={values.customDateValue}
                initialUseExistingFilenames={values.useExistingFilenames}
                {...setters}
              />
            </div>
          </section>
        </div>
      </div>
      <div className={`nav-container destination-nav${animateBottomNav ? " wizard-bottom-nav" : ""}`}>
        <button type="button" id="destination-back-button" className="btn btn-neutral" onClick={onBack}>
          ← Back to Metadata
        </button>
        {nameProblem && (
          <p id="destination-name-problem" className="destination-name-problem" role="alert">
            {nameProblem}
          </p>
        )}
        <button
          type="button"
          id="destination-continue-button"
          className="btn destination-continue"
          disabled={!canContinue(values) || nameProblem !== null}
          onClick={() => onComplete(destinationRecord(values))}
        >
          Continue to Review →
        </button>
      </div>
    </div>
  );
}
