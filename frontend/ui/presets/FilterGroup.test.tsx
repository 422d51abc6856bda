import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FilterGroup, type FilterGroupData } from "./FilterGroup";
import { fadeVisibility, wheelScrollDelta } from "./filterScroll";
import { ScrollableFilters } from "./ScrollableFilters";

describe("fadeVisibility", () => {
  it.each([
    ["chips that fit", 0, 300, 300, false, false],
    ["at the start of a wide row", 0, 300, 900, false, true],
    ["in the middle", 250, 300, 900, true, true],
    ["at the end", 600, 300, 900, true, false],
    ["one pixel short of the end", 599, 300, 900, true, false],
    ["two pixels short of the end", 598, 300, 900, true, true],
    ["a row one pixel wider than its room", 0, 300, 301, false, false],
    ["scrolled before the start", -4, 300, 900, false, true],
  ])("%s", (_, scrollLeft, clientWidth, scrollWidth, left, right) => {
    expect(fadeVisibility({ scrollLeft, clientWidth, scrollWidth })).toEqual({ left, right });
  });
});

describe("wheelScrollDelta", () => {
  const wide = { clientWidth: 300, scrollWidth: 900 };
  it.each([
    ["a vertical wheel turn", wide, 2, 40, 40],
    ["a horizontal swipe", wide, -30, 10, -30],
    ["equal magnitudes take the horizontal delta", wide, 5, -5, 5],
    ["a turn whose chosen delta is 0", wide, 0, 0, 0],
    ["chips that fit", { clientWidth: 300, scrollWidth: 300 }, 0, 40, 0],
  ])("%s", (_, box, dx, dy, delta) => {
    expect(wheelScrollDelta(box, dx, dy)).toBe(delta);
  });
});

function group(over: Partial<FilterGroupData> = {}): FilterGroupData {
  return {
    label: "Format",
    options: [
      { value: "35mm", label: "35mm", icon: "35.svg" },
      { value: "120", label: "120", icon: "ignored.svg", getIcon: (v) => `icon-${v}.svg` },
      { value: "none", label: "No image" },
    ],
    selectedValues: new Set(["120"]),
    onToggle: vi.fn(),
    ...over,
  };
}

/** Gives the row a layout jsdom lacks. */
function layout(row: HTMLElement, clientWidth: number, scrollWidth: number, scrollLeft = 0) {
  Object.defineProperty(row, "clientWidth", { configurable: true, value: clientWidth });
  Object.defineProperty(row, "scrollWidth", { configurable: true, value: scrollWidth });
  Object.defineProperty(row, "scrollLeft", { configurable: true, writable: true, value: scrollLeft });
}

const fades = (container: HTMLElement) =>
  [...container.querySelectorAll(".filter-group__fade")].map((f) => f.classList.contains("is-visible"));

function wheel(target: Element, deltaX: number, deltaY: number): WheelEvent {
  const event = new WheelEvent("wheel", { deltaX, deltaY, bubbles: true, cancelable: true });
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
}

describe("FilterGroup", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("draws its chips with images, the active one marked, and passes presses on", () => {
    const g = group();
    const { container } = render(<FilterGroup group={g} />);
    expect(container.querySelector(".filter-group__label")!.textContent).toBe("Format");
    const chips = screen.getAllByRole("button");
    expect(chips.map((c) => [c.textContent, c.className, c.querySelector("img")?.getAttribute("src") ?? null])).toEqual(
      [
        ["35mm", "filter-chip", "35.svg"],
        ["120", "filter-chip is-active", "icon-120.svg"],
        ["No image", "filter-chip", null],
      ],
    );
    expect(chips[0].querySelector("img")!.getAttribute("alt")).toBe("");
    fireEvent.click(chips[1]);
    fireEvent.click(chips[2]);
    expect(g.onToggle).toHaveBeenNthCalledWith(1, "120");
    expect(g.onToggle).toHaveBeenNthCalledWith(2, "none");
  });

  it("draws an empty body without fades for a group without options", () => {
    const { container } = render(<FilterGroup group={group({ options: [] })} />);
    expect(container.querySelector(".filter-group__label")!.textContent).toBe("Format");
    expect(container.querySelectorAll(".filter-chip")).toHaveLength(0);
    expect(fades(container)).toEqual([false, false]);
  });

  it("shows the fades where chips hide, after a scroll, a resize and the later measurements", () => {
    const { container } = render(<FilterGroup group={group()} />);
    const row = container.querySelector<HTMLElement>(".filter-group__scroller")!;
    expect(fades(container)).toEqual([false, false]);

    layout(row, 300, 900);
    act(() => {
      vi.advanceTimersByTime(100);
    });
    expect(fades(container)).toEqual([false, true]);

    row.scrollLeft = 600;
    fireEvent.scroll(row);
    expect(fades(container)).toEqual([true, false]);

    layout(row, 300, 1200, 600);
    fireEvent(window, new Event("resize"));
    expect(fades(container)).toEqual([true, true]);

    layout(row, 900, 900, 0);
    act(() => {
      vi.advanceTimersByTime(400);
    });
    expect(fades(container)).toEqual([false, false]);
  });

  it("turns a wheel over a wide row into sideways scrolling", () => {
    const { container } = render(<FilterGroup group={group()} />);
    const row = container.querySelector<HTMLElement>(".filter-group__scroller")!;
    const body = container.querySelector(".filter-group__body")!;
    layout(row, 300, 900);

    const vertical = wheel(body, 3, 120);
    expect(vertical.defaultPrevented).toBe(true);
    expect(row.scrollLeft).toBe(120);
    expect(fades(container)).toEqual([true, true]);

    const swipe = wheel(row.firstElementChild!, -100, 20);
    expect(swipe.defaultPrevented).toBe(true);
    expect(row.scrollLeft).toBe(20);

    const nothing = wheel(body, 0, 0);
    expect(nothing.defaultPrevented).toBe(false);
    expect(row.scrollLeft).toBe(20);
  });

  it("leaves the wheel to the page when the chips fit", () => {
    const { container } = render(<FilterGroup group={group()} />);
    const row = container.querySelector<HTMLElement>(".filter-group__scroller")!;
    layout(row, 300, 300);
    const event = wheel(container.querySelector(".filter-group__body")!, 0, 120);
    expect(event.defaultPrevented).toBe(false);
    expect(row.scrollLeft).toBe(0);
  });

  it("measures again at once for a new selection, and lets go of everything when removed", () => {
    const g = group();
    const { container, rerender, unmount } = render(<FilterGroup group={g} />);
    const row = container.querySelector<HTMLElement>(".filter-group__scroller")!;
    layout(row, 300, 900);
    rerender(<FilterGroup group={{ ...g, selectedValues: new Set(["35mm"]) }} />);
    expect(fades(container)).toEqual([false, true]);
    const removed = vi.spyOn(window, "removeEventListener");
    unmount();
    expect(removed).toHaveBeenCalledWith("resize", expect.any(Function));
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("ScrollableFilters", () => {
  it.each([
    ["shown with both", true, true, true],
    ["not shown without onClearAll", true, false, false],
    ["not shown when off", false, true, false],
  ])("Clear Filters %s", (_, show, withHandler, drawn) => {
    const onClearAll = vi.fn();
    const g = group();
    render(
      <ScrollableFilters filterGroups={[g]} showClearButton={show} onClearAll={withHandler ? onClearAll : undefined} />,
    );
    const button = screen.queryByRole("button", { name: "Clear Filters" });
    expect(Boolean(button)).toBe(drawn);
    if (button) {
      fireEvent.click(button);
      expect(onClearAll).toHaveBeenCalledTimes(1);
      expect(g.onToggle).not.toHaveBeenCalled();
    }
  });

  it("lines up one wrapped group per entry, in order", () => {
    const { container } = render(
      <ScrollableFilters
        filterGroups={[group({ label: "Format" }), group({ label: "Type" }), group({ label: "Format" })]}
      />,
    );
    const wrappers = container.querySelectorAll(".filter-groups-row > .filter-group-wrapper");
    expect([...wrappers].map((w) => w.querySelector(".filter-group__label")!.textContent)).toEqual([
      "Format",
      "Type",
      "Format",
    ]);
  });
});
