// The frame grid's unit tests measure their pane through this: jsdom lays nothing out.
import { vi } from "vitest";

/** Makes the element marked `data-section="right-pane"` measure `paneWidth` pixels wide, every other one 0. */
export function stubPaneWidth(paneWidth: number) {
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const width = this.getAttribute("data-section") === "right-pane" ? paneWidth : 0;
    return { width, height: 0, top: 0, left: 0, right: width, bottom: 0, x: 0, y: 0, toJSON() {} } as DOMRect;
  });
}
