// The full-window view of one frame. A click on the image does nothing; anywhere else, or
// the cross, closes it.
export interface LightboxProps {
  url: string;
  invert: boolean;
  onClose: () => void;
}

export function Lightbox({ url, invert, onClose }: LightboxProps) {
  return (
    <div id="photo-selection-lightbox" className="photo-selection-lightbox" onClick={onClose}>
      <img
        className={`photo-selection-lightbox__image${invert ? " photo-selection-frame__image--inverted" : ""}`}
        src={url}
        alt="Full size preview"
        onClick={(event) => event.stopPropagation()}
      />
      <button
        type="button"
        className="photo-selection-lightbox__close"
        aria-label="Close"
        onClick={(event) => {
          event.stopPropagation();
          onClose();
        }}
      >
        ✕
      </button>
    </div>
  );
}
