// What the wizard collected, one card per record, before the batch runs.
import type { ReactNode } from "react";
import type { CameraData, DestinationSettings, FilmData, LensData } from "../../models/records";
import { plural, pluralWord } from "../../lib/plural";
import { composeLensName } from "../../lib/rollTags/lens";
import { patternInUse } from "../../lib/rollTags/patternNames";
import { reviewIcons } from "./reviewIcons";
import { formatLabel, lensSubtitle, methodLine, summarizeAssignedLenses, withoutLensLine } from "./summaryTexts";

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

/** A card's name in bold and, when it has one, the subtitle under it. */
function NameLines({ name, subtitle }: { name: ReactNode; subtitle?: ReactNode }) {
  return (
    <>
      <div className="review-summary-box__text">
        <strong>{name}</strong>
      </div>
      {subtitle && <div className="review-summary-box__subtitle">{subtitle}</div>}
    </>
  );
}

export interface SummaryCardsProps {
  photoCount: number;
  filmData: FilmData | null;
  /** The film type as it will be written, or null for none (or none known yet). */
  filmType?: string | null;
  cameraData: CameraData | null;
  lensData: LensData | null;
  destinationSettings: DestinationSettings | null;
}

export function SummaryCards({
  photoCount,
  filmData,
  filmType,
  cameraData,
  lensData,
  destinationSettings,
}: SummaryCardsProps) {
  const single = lensData?.mode === "single" ? lensData.singleLens : undefined;
  const lines = lensData?.mode === "multiple" ? summarizeAssignedLenses(lensData.lensAssignments) : [];
  const subtitle = single ? lensSubtitle(single) : "";
  const withoutLens = withoutLensLine(lensData, photoCount);
  return (
    <div id="review-summary-cards" className="review-summary-cards">
      <SummaryBox id="review-summary-photos" icon={reviewIcons.importIcon} title="Photos" primary>
        <div className="review-summary-box__text">
          <strong>{photoCount}</strong> {pluralWord(photoCount, "photo", "photos")} selected
        </div>
      </SummaryBox>
      {filmData && (
        <SummaryBox id="review-summary-film" icon={reviewIcons.film} title="Film">
          <NameLines
            name={`${filmData.manufacturer} ${filmData.film_name}`}
            subtitle={`ISO ${filmData.iso} • ${formatLabel(filmData.format)}`}
          />
          {filmType && (
            <div id="review-summary-film-type" className="review-summary-box__detail">
              Film type: {filmType}
            </div>
          )}
        </SummaryBox>
      )}
      {cameraData && (
        <SummaryBox id="review-summary-camera" icon={reviewIcons.cameras} title="Camera">
          <NameLines
            name={`${cameraData.manufacturer} ${cameraData.model}`}
            subtitle={cameraData.serial && `S/N: ${cameraData.serial}`}
          />
        </SummaryBox>
      )}
      {lensData && lensData.mode !== "none" && (
        <SummaryBox id="review-summary-lenses" icon={reviewIcons.lens} title="Lenses">
          {lensData.mode === "single" ? (
            <NameLines name={composeLensName(single)} subtitle={subtitle} />
          ) : lines.length === 0 ? (
            <div className="review-summary-box__detail">No lenses assigned</div>
          ) : (
            <>
              {/* Two lenses may share a label (two copies of one model): the place tells them apart. */}
              {lines.map((line, index) => (
                <div key={`${index}:${line.label}`} className="review-summary-box__detail">
                  {line.label} ({plural(line.count, "photo", "photos")})
                </div>
              ))}
              {withoutLens && (
                <div id="review-summary-without-lens" className="review-summary-box__detail">
                  {withoutLens}
                </div>
              )}
            </>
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
