// The end of a roll: how many photos were written, the pile of them, what was written, and
// the way on: the output folder or a new roll.
import type { CameraData, DestinationSettings, FilmData, LensData } from "../records";
import type { FailedWrite } from "./applyMetadataBatch";
import { patternInUse } from "./patternNames";
import { PhotoStack } from "./PhotoStack";
import { reviewIcons } from "./reviewIcons";
import { plural, summarizeAssignedLenses } from "./summaryTexts";

export interface SuccessScreenProps {
  processedCount: number;
  failedWrites: readonly FailedWrite[];
  stackPaths: readonly string[];
  invert: boolean;
  filmData: FilmData | null;
  cameraData: CameraData | null;
  lensData: LensData | null;
  destinationSettings: DestinationSettings | null;
  onOpenFolder: () => void;
  onFinish: () => void;
}

interface CardProps {
  id: string;
  icon: string;
  label: string;
  value: string;
  detail?: string;
}

function ResultCard({ id, icon, label, value, detail }: CardProps) {
  return (
    <div id={id} className="success-card">
      <div className="success-card__label">
        <img className="success-card__icon" src={icon} alt="" />
        {label}
      </div>
      <div className="success-card__value">{value}</div>
      {detail && <div className="success-card__detail">{detail}</div>}
    </div>
  );
}

export function SuccessScreen(props: SuccessScreenProps) {
  const { processedCount, failedWrites, filmData, cameraData, lensData, destinationSettings } = props;
  const copied = destinationSettings?.destinationType === "copy";
  const firstError = failedWrites[0]?.error;
  return (
    <div id="review-success-container" className="review-success-container">
      <div className="success-header">
        <img className="success-icon" src={reviewIcons.writeData} alt="" />
        <div>
          <div className="success-title">All Done!</div>
          <div className="success-subtitle">
            {processedCount === 1
              ? "1 photo has been successfully processed"
              : `${processedCount} photos have been successfully processed`}
          </div>
        </div>
      </div>
      {firstError !== undefined && (
        <div id="review-success-failures" className="review-success-failures" role="alert">
          <div className="review-success-failures__title">
            ⚠ {plural(failedWrites.length, "photo", "photos")} could not be written
          </div>
          <div className="review-success-failures__text">First error: {firstError}</div>
        </div>
      )}
      <PhotoStack paths={props.stackPaths} invert={props.invert} />
      <div className="success-cards">
        {filmData && (
          <ResultCard
            id="review-success-film"
            icon={reviewIcons.film}
            label="FILM"
            value={`${filmData.manufacturer} ${filmData.film_name}`}
            detail={`ISO ${filmData.iso}`}
          />
        )}
        {cameraData && (
          <ResultCard
            id="review-success-camera"
            icon={reviewIcons.cameras}
            label="CAMERA"
            value={`${cameraData.manufacturer} ${cameraData.model}`}
            detail={`Serial: ${cameraData.serial}`}
          />
        )}
        {lensData && lensData.mode !== "none" && (
          <ResultCard
            id="review-success-lens"
            icon={reviewIcons.lens}
            label="LENS"
            value={
              lensData.mode === "single"
                ? (lensData.singleLens?.name ?? "")
                : `${summarizeAssignedLenses(lensData.lensAssignments).length} lenses`
            }
            detail={lensData.mode === "single" ? "Single lens" : "Multiple lenses"}
          />
        )}
        {destinationSettings && (
          <ResultCard
            id="review-success-destination"
            icon={copied ? reviewIcons.newDestination : reviewIcons.rodivudivu}
            label="DESTINATION"
            value={copied ? "Copied to new location" : "Modified in place"}
            detail={patternInUse(destinationSettings) ? "Files renamed" : undefined}
          />
        )}
      </div>
      <div className="success-buttons">
        <button type="button" id="review-open-folder-button" className="success-button success-button--folder" onClick={props.onOpenFolder}>
          <img src={reviewIcons.openFolder} alt="" />
          Open Folder
        </button>
        <button type="button" id="review-finish-button" className="success-button success-button--finish" onClick={props.onFinish}>
          <img src={reviewIcons.importIcon} alt="" />
          Finish &amp; Start New Batch
        </button>
      </div>
    </div>
  );
}
