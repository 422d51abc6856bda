import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PREVIEW_PROGRESS_FADE_MS, PREVIEW_PROGRESS_POP_MS, PreviewProgress } from "./PreviewProgress";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const pill = () => document.querySelector(".preview-progress");
const count = () => document.querySelector(".preview-progress__count")?.textContent;
/** Lets the pop that is playing end. */
const popPlays = () => act(() => void vi.advanceTimersByTime(PREVIEW_PROGRESS_POP_MS));

describe("PreviewProgress", () => {
  it.each([
    [0, 0, null, null],
    [1, 4, "Loading previews1 / 4", "scaleX(0.25)"],
    [2, 3, "Loading previews2 / 3", "scaleX(0.67)"],
    [3, 3, "Previews ready", "scaleX(1)"],
    [5, 3, "Previews ready", "scaleX(1)"],
  ])("%d of %d shows %s", (done, total, text, fill) => {
    render(<PreviewProgress done={done} total={total} />);
    if (text === null) {
      expect(pill()).toBeNull();
      return;
    }
    expect(pill()!.textContent!.replace("✓", "")).toBe(text);
    expect((document.querySelector(".preview-progress__fill") as HTMLElement).style.transform).toBe(fill);
    expect(pill()!.getAttribute("role")).toBe("status");
  });

  it("fades 1400 ms after completing and shows again for a new request", () => {
    const { rerender } = render(<PreviewProgress done={2} total={3} />);
    rerender(<PreviewProgress done={3} total={3} />);
    expect(pill()!.className).toBe("preview-progress preview-progress--done");
    act(() => void vi.advanceTimersByTime(PREVIEW_PROGRESS_FADE_MS - 1));
    expect(pill()!.className).not.toContain("--hidden");
    act(() => void vi.advanceTimersByTime(1));
    expect(pill()!.className).toContain("preview-progress--hidden");
    rerender(<PreviewProgress done={0} total={5} label="Loading frames" />);
    expect(pill()!.className).toBe("preview-progress");
    expect(pill()!.textContent).toBe("Loading frames0 / 5");
  });

  it("replays the count's pop on one animation per count element", () => {
    const made: { target: Element; rewinds: number; currentTime: number | null; play: () => void }[] = [];
    const animate = vi.fn(function (this: Element) {
      const animation = {
        target: this,
        effect: { target: this },
        rewinds: 0,
        currentTime: null as number | null,
        play() {
          if (this.currentTime === 0) this.rewinds += 1;
        },
      };
      made.push(animation);
      return animation as unknown as Animation;
    });
    Element.prototype.animate = animate as unknown as Element["animate"];
    try {
      const { rerender } = render(<PreviewProgress done={1} total={4} />);
      popPlays();
      rerender(<PreviewProgress done={2} total={4} />);
      popPlays();
      rerender(<PreviewProgress done={3} total={4} />);
      popPlays();
      expect(made.map((a) => a.rewinds)).toEqual([2]);
      // A pill that finished and loads again has a new count element, and a new pop.
      rerender(<PreviewProgress done={4} total={4} />);
      rerender(<PreviewProgress done={1} total={2} />);
      expect(made.map((a) => a.rewinds)).toEqual([2, 0]);
    } finally {
      delete (Element.prototype as Partial<Element>).animate;
    }
  });

  it("shows a new count once a pop at the most: the latest when the pop has played, a new pass or the end at once", () => {
    const { rerender } = render(<PreviewProgress done={1} total={9} />);
    popPlays();
    rerender(<PreviewProgress done={2} total={9} />);
    act(() => void vi.advanceTimersByTime(0));
    expect(count()).toBe("2 / 9");
    // Counts that come while the pop plays wait for it; the bar waits with them.
    rerender(<PreviewProgress done={3} total={9} />);
    rerender(<PreviewProgress done={4} total={9} />);
    act(() => void vi.advanceTimersByTime(PREVIEW_PROGRESS_POP_MS - 1));
    expect(count()).toBe("2 / 9");
    expect((document.querySelector(".preview-progress__fill") as HTMLElement).style.transform).toBe("scaleX(0.22)");
    act(() => void vi.advanceTimersByTime(1));
    expect(count()).toBe("4 / 9");
    // A new pass counts from its own start, and the end of a pass shows as it comes.
    rerender(<PreviewProgress done={5} total={9} />);
    rerender(<PreviewProgress done={1} total={9} />);
    expect(count()).toBe("1 / 9");
    rerender(<PreviewProgress done={9} total={9} />);
    expect(pill()!.textContent).toContain("Previews ready");
  });
});
