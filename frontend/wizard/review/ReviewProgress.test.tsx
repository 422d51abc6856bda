import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ease } from "./fillMotion";
import { ReviewProgress } from "./ReviewProgress";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

const fill = () => document.querySelector<HTMLElement>(".review-progress-indicator__fill")!;
const shownAt = () => Number(/translateX\((-?[\d.]+)%\)/.exec(fill().style.transform)![1]) + 100;

function mount(progress: number) {
  const view = render(<ReviewProgress progress={progress} message="frame 01.jpg" />);
  // The track as laid out in the window.
  Object.defineProperty(fill().parentElement!, "clientWidth", { value: 750 });
  return view;
}

describe("the progress box", () => {
  it("shows the fill where the batch is, the whole percentage and the line", () => {
    mount(30);
    expect(fill().style.transform).toBe("translateX(-70%)");
    expect(document.querySelector(".review-progress-indicator__percent")!.textContent).toBe("30%");
    expect(document.querySelector(".review-progress-indicator__message")!.textContent).toBe("frame 01.jpg");
  });

  it("eases the fill to a new position over 0.3 s, the first step with the new percentage", () => {
    const view = mount(0);
    view.rerender(<ReviewProgress progress={50} message="frame 02.jpg" />);
    expect(document.querySelector(".review-progress-indicator__percent")!.textContent).toBe("50%");
    expect(shownAt()).toBeCloseTo(50 * ease(1 / 6), 6);
    act(() => void vi.advanceTimersByTime(120));
    expect(shownAt()).toBeCloseTo(50 * ease(3 / 6), 6);
    act(() => void vi.advanceTimersByTime(180));
    expect(fill().style.transform).toBe("translateX(-50%)");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("starts a new position from wherever the fill is", () => {
    const view = mount(0);
    view.rerender(<ReviewProgress progress={50} message="" />);
    act(() => void vi.advanceTimersByTime(60));
    const between = shownAt();
    view.rerender(<ReviewProgress progress={60} message="" />);
    expect(shownAt()).toBeCloseTo(between + (60 - between) * ease(1 / 6), 6);
    act(() => void vi.advanceTimersByTime(300));
    expect(fill().style.transform).toBe("translateX(-40%)");
  });

  it("leaves no step waiting once taken down", () => {
    const view = mount(0);
    view.rerender(<ReviewProgress progress={50} message="" />);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
