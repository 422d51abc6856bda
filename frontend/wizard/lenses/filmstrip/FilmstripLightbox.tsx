// One frame large over the whole window: its thumbnail at once, the large preview once it
// arrives for the frame still shown. Drawn into the document's body, so that no transformed
// ancestor becomes its frame instead of the window.
import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { getLightboxPreview, LIGHTBOX_PX } from "../../../lib/previewsClient";
import { LayerCloseButton } from "../../../ui/LayerCloseButton";
import { useShell } from "../../../ui/ShellContext";
import type { FilmstripLens } from "../../../models/records";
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
  return createPortal(
    <div id="filmstrip-lightbox-modal" onClick={onClose}>
      <div className="filmstrip-lightbox__hint">
        Press <kbd>SPACE</kbd> or <kbd>ESC</kbd> to close
      </div>
      <LayerCloseButton className="filmstrip-lightbox__close" onClose={onClose}>
        ×
      </LayerCloseButton>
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
    </div>,
    document.body,
  );
}
