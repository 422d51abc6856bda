// The end of a roll: how many photos were written, the pile of them, what was written, and
// the way on: the output folder or a new roll.
import type { ReactNode } from "react";
import type { CameraData, DestinationSettings, FilmData, LensData } from "../../models/records";
import type { FailedWrite } from "./applyMetadataBatch";
import { composeLensName } from "../../lib/rollTags/lens";
import { patternInUse } from "../../lib/rollTags/patternNames";
import { PhotoStack } from "./PhotoStack";
import { reviewIcons } from "./reviewIcons";
import { plural } from "../../lib/plural";
import { resultLine, summarizeAssignedLenses } from "./summaryTexts";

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

/** One of the success screen's two buttons, `success-button--<kind>`, its icon before its text. */
function SuccessButton({
  id,
  kind,
  icon,
  onClick,
  children,
}: {
  id: string;
  kind: "folder" | "finish";
  icon: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button type="button" id={id} className={`success-button success-button--${kind}`} onClick={onClick}>
      <img src={icon} alt="" />
      {children}
    </button>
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
            detail={cameraData.serial ? `Serial: ${cameraData.serial}` : undefined}
          />
        )}
        {lensData && lensData.mode !== "none" && (
          <ResultCard
            id="review-success-lens"
            icon={reviewIcons.lens}
            label="LENS"
            value={
              lensData.mode === "single"
                ? (composeLensName(lensData.singleLens) ?? "")
                : plural(summarizeAssignedLenses(lensData.lensAssignments).length, "lens", "lenses")
            }
            detail={lensData.mode === "single" ? "Single lens" : "Multiple lenses"}
          />
        )}
        {destinationSettings && (
          <ResultCard
            id="review-success-destination"
            icon={copied ? reviewIcons.newDestination : reviewIcons.rodivudivu}
            label="DESTINATION"
            value={resultLine(destinationSettings)}
            detail={patternInUse(destinationSettings) ? "Files renamed" : undefined}
          />
        )}
      </div>
      <div className="success-buttons">
        <SuccessButton
          id="review-open-folder-button"
          kind="folder"
          icon={reviewIcons.openFolder}
          onClick={props.onOpenFolder}
        >
          Open Folder
        </SuccessButton>
        <SuccessButton id="review-finish-button" kind="finish" icon={reviewIcons.importIcon} onClick={props.onFinish}>
          Finish &amp; Start New Batch
        </SuccessButton>
      </div>
    </div>
  );
}
