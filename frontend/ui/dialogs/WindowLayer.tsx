// A layer over the whole window, drawn into the document's body: a screen's sliding pane keeps
// a transform, which would otherwise make that pane, scrolled or not, the layer's frame.
import type { ReactNode } from "react";
import { createPortal } from "react-dom";

export function WindowLayer({ children }: { children: ReactNode }) {
  return createPortal(children, document.body);
}
