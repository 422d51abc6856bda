// What the wizard collected, one card per record, before the batch runs.
import type { ReactNode } from "react";
import type { CameraData, DestinationSettings, FilmData, LensData } from "../records";
import { patternInUse } from "./patternNames";
import { reviewIcons } from "./reviewIcons";
import { formatLabel, lensSubtitle, methodLine, plural, summarizeAssignedLenses } from "./summaryTexts";

interface BoxProps {
  id: string;
  icon: string;
  title: string;
  primary?: boolean;
  children: ReactNode;
}

function SummaryBox({ id, icon, title, primary, children }: BoxProps) {
  return (
    <div id={id} className={`review-summary-box${primary ? " primary" : ""}`}>
      <img className="review-summary-box__icon" src={icon} alt="" />
      <div className="review-summary-box__content">
        <div className="review-summary-box__title">{title}</div>
        {children}
      </div>
    </div>
  );
}

export interface SummaryCardsProps {
  photoCount: number;
  filmData: FilmData | null;
  cameraData: CameraData | null;
  lensData: LensData | null;
  destinationSettings: DestinationSettings | null;
}

export function SummaryCards({ photoCount, filmData, cameraData, lensData, destinationSettings }: SummaryCardsProps) {
  const single = lensData?.mode === "single" ? lensData.singleLens : undefined;
  const lines = lensData?.mode === "multiple" ? summarizeAssignedLenses(lensData.lensAssignments) : [];
  const subtitle = single ? lensSubtitle(single) : "";
  return (
    <div id="review-summary-cards" className="review-summary-cards">
      <SummaryBox id="review-summary-photos" icon={reviewIcons.importIcon} title="Photos" primary>
        <div className="review-summary-box__text">
          <strong>{photoCount}</strong> {photoCount === 1 ? "photo" : "photos"} selected
        </div>
      </SummaryBox>
      {filmData && (
        <SummaryBox id="review-summary-film" icon={reviewIcons.film} title="Film">
          <div className="review-summary-box__text">
            <strong>
              {filmData.manufacturer} {filmData.film_name}
            </strong>
          </div>
          <div className="review-summary-box__subtitle">
            ISO {filmData.iso} • {formatLabel(filmData.format)}
          </div>
        </SummaryBox>
      )}
      {cameraData && (
        <SummaryBox id="review-summary-camera" icon={reviewIcons.cameras} title="Camera">
          <div className="review-summary-box__text">
            <strong>
              {cameraData.manufacturer} {cameraData.model}
            </strong>
          </div>
          {cameraData.serial && <div className="review-summary-box__subtitle">S/N: {cameraData.serial}</div>}
        </SummaryBox>
      )}
      {lensData && lensData.mode !== "none" && (
        <SummaryBox id="review-summary-lenses" icon={reviewIcons.lens} title="Lenses">
          {lensData.mode === "single" ? (
            <>
              <div className="review-summary-box__text">
                <strong>{single?.name}</strong>
              </div>
              {subtitle && <div className="review-summary-box__subtitle">{subtitle}</div>}
            </>
          ) : lines.length === 0 ? (
            <div className="review-summary-box__detail">No lenses assigned</div>
          ) : (
            lines.map((line) => (
              <div key={line.label} className="review-summary-box__detail">
                {line.label} ({plural(line.count, "photo", "photos")})
              </div>
            ))
          )}
        </SummaryBox>
      )}
      {destinationSettings && (
        <SummaryBox
          id="review-summary-destination"
          icon={destinationSettings.destinationType === "copy" ? reviewIcons.newDestination : reviewIcons.rodivudivu}
          title="Destination"
        >
          <div className="review-summary-box__text">{methodLine(destinationSettings)}</div>
          {destinationSettings.destinationPath && (
            <div className="review-summary-box__detail">{destinationSettings.destinationPath}</div>
          )}
          {patternInUse(destinationSettings) && (
            <div className="review-summary-box__detail">Custom filename pattern applied</div>
          )}
        </SummaryBox>
      )}
    </div>
  );
}
