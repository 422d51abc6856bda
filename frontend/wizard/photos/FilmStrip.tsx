// The roll as a strip of film: edge print, sprocket holes, a leader, the frames, a trailer.
// A vertical wheel turn scrolls it sideways.
import { useEffect, useLayoutEffect, useState, type RefObject } from "react";
import { NearView } from "./nearView";
import type { Frame } from "./photoList";
import type { PreviewStore } from "./previewStore";
import { StripFrame } from "./StripFrame";

export const EDGE_WEBSITE = "GRAINLEDGER.APP";
export const EDGE_CREDIT = "GRAINLEDGER FILM METADATA";

export interface FilmStripProps {
  frames: readonly Frame[];
  previews: PreviewStore;
  hovered: number | null;
  /** The ids of the two frames the last move swapped. */
  moved: readonly number[];
  invert: boolean;
  scrollerRef: RefObject<HTMLDivElement | null>;
  onHover: (index: number | null) => void;
  onMove: (index: number, delta: -1 | 1) => void;
  onRemove: (index: number) => void;
}

function EdgeRow({ texts, side }: { texts: string[]; side: "top" | "bottom" }) {
  return (
    <div className={`photo-selection-edge photo-selection-edge--${side}`} aria-hidden="true">
      {texts.map((text, i) => (
        <span key={i}>{text}</span>
      ))}
    </div>
  );
}

export function FilmStrip({
  frames,
  previews,
  hovered,
  moved,
  invert,
  scrollerRef,
  onHover,
  onMove,
  onRemove,
}: FilmStripProps) {
  // React's own wheel listener is passive; turning the wheel into sideways scrolling needs one
  // that may cancel the page's scroll.
  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY === 0 || Math.abs(event.deltaX) > Math.abs(event.deltaY)) return;
      event.preventDefault();
      scroller.scrollLeft += event.deltaY;
    };
    scroller.addEventListener("wheel", onWheel, { passive: false });
    return () => scroller.removeEventListener("wheel", onWheel);
  }, [scrollerRef]);

  const [nearView] = useState(() => new NearView());
  useLayoutEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    nearView.attach(scroller);
    return () => nearView.detach();
  }, [nearView, scrollerRef]);

  const count = `FRAME ${frames.length}`;
  return (
    <div id="photo-selection-filmstrip-wrapper" className="photo-selection-filmstrip-wrapper">
      <div id="photo-selection-filmstrip-container" className="photo-selection-filmstrip-container">
        <EdgeRow side="top" texts={["FILM TYPE • ISO", count, EDGE_WEBSITE]} />
        <div className="photo-selection-sprockets photo-selection-sprockets--top" aria-hidden="true" />
        <div id="photo-selection-filmstrip-scroller" className="filmstrip-scroller" ref={scrollerRef}>
          <div className="photo-selection-leader" aria-hidden="true">
            <span className="photo-selection-leader__word">START</span>
            <span className="photo-selection-arrow photo-selection-arrow--right" />
          </div>
          {frames.map((frame, index) => (
            <StripFrame
              key={frame.id}
              index={index}
              id={frame.id}
              path={frame.path}
              previews={previews}
              nearView={nearView}
              hovered={hovered === index}
              moved={moved.includes(frame.id)}
              invert={invert}
              last={index === frames.length - 1}
              onHover={onHover}
              onMove={onMove}
              onRemove={onRemove}
            />
          ))}
          <div className="photo-selection-trailer" aria-hidden="true">
            <span className="photo-selection-arrow photo-selection-arrow--left" />
            <span className="photo-selection-leader__word">END</span>
          </div>
        </div>
        <div className="photo-selection-sprockets photo-selection-sprockets--bottom" aria-hidden="true" />
        <EdgeRow side="bottom" texts={[EDGE_CREDIT, "FILM TYPE • ISO", count]} />
      </div>
    </div>
  );
}
