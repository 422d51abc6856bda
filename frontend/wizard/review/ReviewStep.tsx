// The last step of the roll wizard: what the wizard collected, one button that writes the
// whole roll, its progress, and the error box or the success screen.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { getCurrentConfig } from "../../presets/configStore";
import { filmTypeLabel } from "../../presets/filmConstants";
import { recordBatchUsage } from "../../presets/recordBatchUsage";
import { ConfirmModal } from "../../ui/dialogs/Modal";
import { useShell } from "../../ui/ShellContext";
import { fileNameOf, splitPath } from "../../lib/paths";
import { plural } from "../../lib/plural";
import { lensDataForRoll } from "../lenses/filmstrip/rollAssignments";
import type { ReviewStepProps } from "../stepProps";
import { applyMetadataBatch, IDLE_BATCH, type BatchState } from "./applyMetadataBatch";
import { replaceQuestion } from "./batchChecks";
import { causeFirst } from "./batchErrorText";
import type { StockTypeLabel } from "../../lib/rollTags/photoMetadata";
import { ReviewProgress } from "./ReviewProgress";
import { reviewIcons } from "./reviewIcons";
import { SuccessScreen } from "./SuccessScreen";
import { SummaryCards } from "./SummaryCards";
import { useInvertFlag } from "./useInvertFlag";
import "./ReviewStep.css";

const COMPONENT = "ReviewStep";

/** The folder of a file; a file at the top of the file system gives "/". */
function folderOf(path: string | undefined): string {
  if (!path) return "";
  const { directory } = splitPath(path);
  return directory === "" && path.startsWith("/") ? "/" : directory;
}

export function ReviewStep(props: ReviewStepProps) {
  const { photos, scanDates, filmData, cameraData, destinationSettings } = props;
  // One reading of the frames' lenses over the roll as it is, for the summary, the result
  // card, the batch and the usage it records alike.
  const lensData = useMemo(() => lensDataForRoll(props.lensData, photos), [props.lensData, photos]);
  const { platform, log } = useShell();
  const [batch, setBatch] = useState<BatchState>(IDLE_BATCH);
  const running = useRef(false);
  const mounted = useRef(true);
  const labels = useRef<Promise<StockTypeLabel> | null>(null);
  const invert = useInvertFlag();
  const progressBox = useRef<HTMLDivElement>(null);
  const errorBox = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  // The question the running batch waits on before it replaces files that are not its photos.
  const [replaceAsk, setReplaceAsk] = useState<{ existing: readonly string[]; answer: (yes: boolean) => void } | null>(
    null,
  );
  const pendingAnswer = useRef<((yes: boolean) => void) | null>(null);

  // The film card and the batch name a film type alike: a type this installation does not know
  // goes as the card shows it ("Unknown type (…)"), so what lands is what the user saw.
  const loadLabels = useCallback(() => {
    labels.current ??= getCurrentConfig(platform).then(
      (config): StockTypeLabel =>
        (value) =>
          filmTypeLabel(value, config.filmTypes) || null,
    );
    return labels.current;
  }, [platform]);
  const [stockTypeLabel, setStockTypeLabel] = useState<StockTypeLabel | null>(null);

  // Opening the step: the film types are read, and the roll is told to the debug log.
  useEffect(() => {
    mounted.current = true;
    void loadLabels().then((label) => {
      if (mounted.current) setStockTypeLabel(() => label);
    });
    void (async () => {
      const settings = destinationSettings;
      await log.logInfo(COMPONENT, `Mounted with ${photos.length} photos`);
      await log.logInfo(COMPONENT, `Scan dates available: ${Object.keys(scanDates ?? {}).length}`);
      await log.logInfo(COMPONENT, `Date mode: ${settings?.dateValue || "NOT SET"}`);
      await log.logInfo(COMPONENT, `Custom date: ${settings?.customDateValue || "N/A"}`);
      await log.logInfo(COMPONENT, `Full destinationSettings: ${JSON.stringify(settings, null, 2)}`);
      for (let i = 0; i < photos.length; i++) {
        const scan = scanDates?.[photos[i]];
        await log.logInfo(COMPONENT, `[${i}] ${fileNameOf(photos[i])}: scanDate = ${scan || "NOT FOUND"}`);
      }
    })();
    return () => {
      mounted.current = false;
      // A step taken down while it asks writes nothing over those files.
      pendingAnswer.current?.(false);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once each time the step opens
  }, []);

  const apply = useCallback(() => {
    if (running.current) return;
    running.current = true;
    void applyMetadataBatch(
      { photos, scanDates, filmData, cameraData, lensData, destinationSettings },
      {
        invoke: platform.invoke,
        log,
        stockTypeLabel: loadLabels(),
        recordUsage: () => void recordBatchUsage(platform, cameraData, filmData, lensData),
        confirmReplace: (existing) =>
          new Promise<boolean>((resolve) => {
            const answer = (yes: boolean) => {
              if (pendingAnswer.current !== answer) return;
              pendingAnswer.current = null;
              if (mounted.current) setReplaceAsk(null);
              resolve(yes);
            };
            pendingAnswer.current = answer;
            if (mounted.current) setReplaceAsk({ existing, answer });
            else answer(false);
          }),
      },
      // A step taken down while its batch runs shows nothing more.
      (change) => {
        if (mounted.current) setBatch((before) => ({ ...before, ...change }));
      },
    ).finally(() => {
      running.current = false;
    });
  }, [photos, scanDates, filmData, cameraData, lensData, destinationSettings, platform, log, loadLabels]);

  const openFolder = useCallback(async () => {
    const folder = destinationSettings?.destinationPath || folderOf(batch.processedFiles[0]) || folderOf(photos[0]);
    if (!folder) return;
    try {
      await platform.invoke("open_folder", { path: folder });
    } catch (error) {
      log.reportError(COMPONENT, "Failed to open folder:", error);
    }
  }, [destinationSettings, batch.processedFiles, photos, platform, log]);

  // The summary is long: a box that appears under it is brought into sight.
  useEffect(() => {
    if (batch.isProcessing) progressBox.current?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [batch.isProcessing]);
  // The success screen takes the summary's place: it is shown from its top.
  useEffect(() => {
    if (batch.isComplete) content.current?.scrollTo?.({ top: 0 });
  }, [batch.isComplete]);
  useEffect(() => {
    if (batch.batchError !== null) errorBox.current?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [batch.batchError]);

  const n = photos.length;
  const filmType = filmData?.film_stock_type && stockTypeLabel ? stockTypeLabel(filmData.film_stock_type) : null;
  const entry =
    props.transitionDirection === "backward" ? "wizard-pane-enter-from-left" : "wizard-pane-enter-from-right";
  const { isProcessing, isComplete, batchError, progress, progressMessage } = batch;
  // The same element while the roll is the same: a batch's progress renders the step a few
  // times a photo, and the summary under it is left as it is.
  const summary = useMemo(
    () => (
      <SummaryCards
        photoCount={n}
        filmData={filmData}
        filmType={filmType}
        cameraData={cameraData}
        lensData={lensData}
        destinationSettings={destinationSettings}
      />
    ),
    [n, filmData, filmType, cameraData, lensData, destinationSettings],
  );
  return (
    <div id="review-step-root">
      <div id="review-step-header" className="review-step-header">
        <img className="wizard-step-header-icon" src={reviewIcons.writeData} alt="review" />
        <div>
          <h2 className="review-step-header__title">Review &amp; Apply</h2>
          <p className="review-step-header__subtitle">
            Review your settings and apply metadata to {plural(n, "photo", "photos")}
          </p>
        </div>
      </div>
      <div id="review-step-content" ref={content} className={`review-step-content ${entry}`}>
        <div id="review-step-content-inner" className="review-step-content-inner">
          {!isComplete && summary}
          {isProcessing && <ReviewProgress ref={progressBox} progress={progress} message={progressMessage} />}
          {isComplete && (
            <SuccessScreen
              processedCount={n - batch.failedWrites.length}
              failedWrites={batch.failedWrites}
              stackPaths={batch.processedFiles.length > 0 ? batch.processedFiles : photos}
              invert={invert}
              filmData={filmData}
              cameraData={cameraData}
              lensData={lensData}
              destinationSettings={destinationSettings}
              onOpenFolder={() => void openFolder()}
              onFinish={props.onComplete}
            />
          )}
          {batchError !== null && (
            <div id="review-error-box" ref={errorBox} className="review-error-box" role="alert">
              <div className="review-error-box__title">✕ Error</div>
              <div className="review-error-box__text" tabIndex={0}>
                {causeFirst(batchError)}
              </div>
            </div>
          )}
          <ConfirmModal
            isOpen={replaceAsk !== null}
            title="Replace existing files?"
            message={replaceAsk ? replaceQuestion(replaceAsk.existing) : ""}
            confirmText="Replace"
            cancelText="Cancel"
            confirmButtonStyle="danger"
            onConfirm={() => replaceAsk?.answer(true)}
            onClose={() => replaceAsk?.answer(false)}
          />
          <div
            id="review-actions"
            className={`nav-container review-actions${props.animateBottomNav ? " wizard-bottom-nav" : ""}`}
          >
            <button type="button" id="review-back-button" onClick={props.onBack} disabled={isProcessing}>
              ← Back
            </button>
            {!isComplete && (
              <button type="button" id="review-apply-button" onClick={apply} disabled={isProcessing}>
                {isProcessing ? "Processing..." : "Apply Metadata →"}
              </button>
            )}
          </div>
        </div>
      </div>
    </div>
  );
}
