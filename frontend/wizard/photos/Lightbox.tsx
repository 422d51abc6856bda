// The full-window view of one frame. A click on the image does nothing; anywhere else, or
// the cross, closes it. It is drawn into the document's body: the wizard's sliding pane keeps
// a transform, which would make it the layer's frame instead of the window.
import { createPortal } from "react-dom";
import { LayerCloseButton } from "../../ui/LayerCloseButton";

export interface LightboxProps {
  url: string;
  invert: boolean;
  onClose: () => void;
}

export function Lightbox({ url, invert, onClose }: LightboxProps) {
  return createPortal(
    <div id="photo-selection-lightbox" className="photo-selection-lightbox" onClick={onClose}>
      <img
        className={`photo-selection-lightbox__image${invert ? " photo-selection-frame__image--inverted" : ""}`}
        src={url}
        alt="Full size preview"
        onClick={(event) => event.stopPropagation()}
      />
      <LayerCloseButton className="photo-selection-lightbox__close" onClose={onClose}>
        ✕
      </LayerCloseButton>
    </div>,
    document.body,
  );
}
