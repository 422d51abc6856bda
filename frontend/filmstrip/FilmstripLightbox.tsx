// One frame large over the whole window: its thumbnail at once, the large preview once it
// arrives for the frame still shown.
import { useEffect, useState } from "react";
import { getLightboxPreview, LIGHTBOX_PX } from "../shell/previews/previewsClient";
import { useShell } from "../shell/ShellContext";
import type { FilmstripLens } from "../wizard/records";
import { focalText, frameNumber } from "./lensLabels";

export interface FilmstripLightboxProps {
  index: number;
  photo: string;
  thumbnail: string | undefined;
  lens: FilmstripLens | undefined;
  invert: boolean;
  onClose: () => void;
}

export function FilmstripLightbox({ index, photo, thumbnail, lens, invert, onClose }: FilmstripLightboxProps) {
  const { platform } = useShell();
  const [large, setLarge] = useState<{ index: number; url: string } | null>(null);

  useEffect(() => {
    let open = true;
    void getLightboxPreview(platform, photo, LIGHTBOX_PX).then((url) => {
      if (open && url) setLarge({ index, url });
    });
    return () => {
      open = false;
    };
  }, [platform, photo, index]);

  const url = large?.index === index ? large.url : thumbnail;
  return (
    <div id="filmstrip-lightbox-modal" onClick={onClose}>
      <div className="filmstrip-lightbox__hint">
        Press <kbd>SPACE</kbd> or <kbd>ESC</kbd> to close
      </div>
      <button
        type="button"
        className="filmstrip-lightbox__close"
        aria-label="Close"
        onClick={(event) => {
          event.stopPropagation();
          onClose();
        }}
      >
        ×
      </button>
      {url && (
        <img
          className="filmstrip-lightbox__image"
          src={url}
          alt={`Frame ${frameNumber(index)}`}
          style={{ filter: invert ? "invert(1)" : undefined }}
          onClick={(event) => event.stopPropagation()}
        />
      )}
      <div className="filmstrip-lightbox__caption">
        <span>Frame {frameNumber(index)}</span>
        {lens && (
          <>
            <span>•</span>
            <span>{`${lens.name} ${focalText(lens)}`.trim()}</span>
          </>
        )}
      </div>
    </div>
  );
}
