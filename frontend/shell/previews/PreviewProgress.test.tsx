import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PREVIEW_PROGRESS_FADE_MS, PreviewProgress } from "./PreviewProgress";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const pill = () => document.querySelector(".preview-progress");

describe("PreviewProgress", () => {
  it.each([
    [0, 0, null, null],
    [1, 4, "Loading previews1 / 4", "25%"],
    [2, 3, "Loading previews2 / 3", "67%"],
    [3, 3, "Previews ready", "100%"],
    [5, 3, "Previews ready", "100%"],
  ])("%d of %d shows %s", (done, total, text, width) => {
    render(<PreviewProgress done={done} total={total} />);
    if (text === null) {
      expect(pill()).toBeNull();
      return;
    }
    expect(pill()!.textContent!.replace("✓", "")).toBe(text);
    expect((document.querySelector(".preview-progress__fill") as HTMLElement).style.width).toBe(width);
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
});
