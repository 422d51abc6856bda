import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { formatDateLabel } from "../../lib/dateHelpers";
import type { FrameDates as FrameDatesMap } from "../../models/records";
import { INVERT_PREVIEWS_KEY } from "../../lib/invertPreviews";
import { FrameDates } from "./FrameDates";

const photos = ["/r/1.jpg", "/r/2.jpg", "/r/3.jpg", "/r/4.jpg", "/r/5.jpg"];

function setup(frameDates: FrameDatesMap, thumbnails: Record<string, string> = {}) {
  const onChange = vi.fn();
  const onDone = vi.fn();
  const view = (dates: FrameDatesMap) => (
    <FrameDates
      photos={photos}
      thumbnails={thumbnails}
      frameDates={dates}
      fallbackDate="2025-06-01"
      onChange={onChange}
      onDone={onDone}
    />
  );
  const result = render(view(frameDates));
  return { onChange, onDone, rerender: (dates: FrameDatesMap) => result.rerender(view(dates)) };
}

const tile = (n: number) => screen.getAllByRole("option")[n - 1];
const selectedFrames = () =>
  screen.getAllByRole("option").flatMap((el, i) => (el.getAttribute("aria-selected") === "true" ? [i + 1] : []));
const assignButton = () => document.getElementById("frame-dates-assign") as HTMLButtonElement;

describe("FrameDates", () => {
  it("shows own and inherited dates, the roll's dates and the count of dated frames", () => {
    setup({ "/r/2.jpg": "2025-05-01", "/r/4.jpg": "2025-05-03" }, { "/r/1.jpg": "blob:one" });
    expect(screen.getByText("Dates on this roll · 2/5 set")).toBeTruthy();
    const days = screen.getAllByRole("option").map((el) => {
      const day = el.querySelector(".frame-dates-day")!;
      return [day.textContent, day.classList.contains("frame-dates-day-own")];
    });
    const may1 = formatDateLabel("2025-05-01");
    const may3 = formatDateLabel("2025-05-03");
    expect(days).toEqual([
      [may1, false],
      [may1, true],
      [may1, false],
      [may3, true],
      [may3, false],
    ]);
    const entries = screen.getAllByTitle("Select the frames with this date").map((b) => b.textContent);
    expect(entries).toEqual([`${may1}3`, `${may3}2`]);
    expect(within(tile(1)).getByRole("img").getAttribute("alt")).toBe("Frame 1");
    expect(within(tile(2)).getByText("Frame 2")).toBeTruthy();
  });

  it("selects by click, toggle and range, and assigns the picked date", () => {
    const { onChange } = setup({});
    expect(assignButton().textContent).toBe("Select frames to assign");
    expect(assignButton().disabled).toBe(true);
    fireEvent.click(tile(2));
    fireEvent.click(tile(4), { shiftKey: true });
    fireEvent.click(tile(3), { ctrlKey: true });
    expect(selectedFrames()).toEqual([2, 4]);
    fireEvent.click(tile(5), { metaKey: true });
    expect(assignButton().textContent).toBe("Assign to 3 frames");
    fireEvent.change(screen.getByLabelText("Date for selected frames"), { target: { value: "2025-07-04" } });
    fireEvent.click(assignButton());
    expect(onChange).toHaveBeenLastCalledWith({
      "/r/2.jpg": "2025-07-04",
      "/r/4.jpg": "2025-07-04",
      "/r/5.jpg": "2025-07-04",
    });
    expect(selectedFrames()).toEqual([]);
  });

  it("starts with the fallback day and disables assigning without a date", () => {
    setup({});
    const field = screen.getByLabelText("Date for selected frames") as HTMLInputElement;
    expect(field.value).toBe("2025-06-01");
    fireEvent.click(tile(1));
    expect(assignButton().textContent).toBe("Assign to 1 frame");
    fireEvent.change(field, { target: { value: "" } });
    expect(assignButton().disabled).toBe(true);
  });

  it("picks a roll date with its frames, inherited ones included, and clears dates", () => {
    const { onChange, rerender } = setup({ "/r/2.jpg": "2025-05-01", "/r/4.jpg": "2025-05-03" });
    fireEvent.click(screen.getAllByTitle("Select the frames with this date")[0]);
    expect(selectedFrames()).toEqual([1, 2, 3]);
    expect((screen.getByLabelText("Date for selected frames") as HTMLInputElement).value).toBe("2025-05-01");
    fireEvent.click(screen.getByRole("button", { name: "Clear date" }));
    expect(onChange).toHaveBeenLastCalledWith({ "/r/4.jpg": "2025-05-03" });
    rerender({ "/r/4.jpg": "2025-05-03" });
    expect(screen.getByText("Dates on this roll · 1/5 set")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Clear date" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Select all" }));
    expect(selectedFrames()).toEqual([1, 2, 3, 4, 5]);
  });

  it("inverts previews and remembers it", () => {
    window.localStorage.setItem(INVERT_PREVIEWS_KEY, "true");
    const { onDone } = setup({}, { "/r/1.jpg": "blob:one" });
    const box = screen.getByLabelText("Invert previews") as HTMLInputElement;
    expect(box.checked).toBe(true);
    expect(within(tile(1)).getByRole("img").classList.contains("frame-dates-inverted")).toBe(true);
    fireEvent.click(box);
    expect(window.localStorage.getItem(INVERT_PREVIEWS_KEY)).toBe("false");
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onDone).toHaveBeenCalledTimes(1);
  });
});
