// What a frame's box shows: its thumbnail (inverted for negatives when asked), a placeholder
// while it loads or when it has no preview, and the lens it carries.
import { memo } from "react";
import { lensIconAsset } from "../../../presets/presetIcons";
import type { FilmstripLens } from "../../../models/records";
import { lensIdentity } from "./assignments";
import { apertureText, focalText, shortLensName } from "./lensLabels";

export interface FrameContentProps {
  index: number;
  thumbnail: string | undefined;
  missing: boolean;
  lens: FilmstripLens | undefined;
  rollLenses: readonly FilmstripLens[];
  invert: boolean;
  look: "strip" | "tile";
}

/** The icon of an assigned lens: the roll lens's own (its icon may have been chosen since),
 * else the one it carries, with its focal length as fall-back. */
export function assignedLensIcon(lens: FilmstripLens, rollLenses: readonly FilmstripLens[]): string {
  const rollLens = rollLenses.find((candidate) => lensIdentity(candidate) === lensIdentity(lens));
  return lensIconAsset(rollLens?.icon ?? lens.icon, lens.focalMin || "50");
}

function Thumbnail({ url, invert, veiled }: { url: string; invert: boolean; veiled: boolean }) {
  return (
    <>
      <img
        className="filmstrip-frame__image"
        src={url}
        alt=""
        draggable={false}
        style={{ filter: invert ? "invert(1)" : undefined }}
      />
      {veiled && <div className="filmstrip-frame__veil" />}
    </>
  );
}

// A click changes one frame; the others keep their props and are not drawn again.
export const FrameContent = memo(function FrameContent({
  index,
  thumbnail,
  missing,
  lens,
  rollLenses,
  invert,
  look,
}: FrameContentProps) {
  if (look === "tile") {
    return (
      <>
        {thumbnail ? (
          <Thumbnail url={thumbnail} invert={invert} veiled={!!lens} />
        ) : (
          <div className="filmstrip-tile__placeholder">Frame {index + 1}</div>
        )}
        {lens && <div className="filmstrip-tile__badge">{lens.name || "Assigned"}</div>}
      </>
    );
  }
  const focal = focalText(lens ?? {});
  const aperture = apertureText(lens ?? {});
  return (
    <>
      {thumbnail ? (
        <Thumbnail url={thumbnail} invert={invert} veiled={!!lens} />
      ) : missing ? (
        <div className="preview-missing">
          <span className="preview-missing__icon">🎞️</span>
          <span>No preview</span>
        </div>
      ) : (
        <div className="filmstrip-frame__loading">
          <span className="filmstrip-frame__spinner" />
        </div>
      )}
      {lens && (
        <div className="filmstrip-frame__lens">
          <img className="filmstrip-frame__lens-icon" src={assignedLensIcon(lens, rollLenses)} alt="" />
          <div className="filmstrip-frame__lens-label">
            <span className="filmstrip-frame__lens-name">{shortLensName(lens)}</span>
            <span className="filmstrip-frame__lens-detail">{aperture ? `${focal} • ${aperture}` : focal}</span>
          </div>
        </div>
      )}
    </>
  );
});
