// The close button of a full-window layer (a lightbox): it closes the layer, and its click
// goes no further, so that the layer's own click-to-close does not run a second time.
import type { ReactNode } from "react";

export interface LayerCloseButtonProps {
  className: string;
  onClose: () => void;
  /** The glyph shown; the button's name is "Close" whatever it is. */
  children: ReactNode;
}

export function LayerCloseButton({ className, onClose, children }: LayerCloseButtonProps) {
  return (
    <button
      type="button"
      className={className}
      aria-label="Close"
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
    >
      {children}
    </button>
  );
}
