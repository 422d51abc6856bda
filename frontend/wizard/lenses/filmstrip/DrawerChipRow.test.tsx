import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { DrawerChipRow } from "./DrawerChipRow";

function renderRow(active: string | null, onToggle = vi.fn(), onClear = vi.fn()) {
  render(
    <DrawerChipRow
      values={["prime", "zoom"]}
      label={(value) => value.toUpperCase()}
      isActive={(value) => value === active}
      onToggle={onToggle}
      showClear={active !== null}
      onClear={onClear}
      measureKey="k"
    />,
  );
  return { onToggle, onClear };
}

// The row's scroll geometry as the browser would report it.
function scrollRow(row: HTMLElement, scrollLeft: number, clientWidth: number, scrollWidth: number) {
  Object.defineProperty(row, "clientWidth", { configurable: true, value: clientWidth });
  Object.defineProperty(row, "scrollWidth", { configurable: true, value: scrollWidth });
  row.scrollLeft = scrollLeft;
  fireEvent.scroll(row);
}

describe("DrawerChipRow", () => {
  it("marks the active chip and hands a pressed chip on", () => {
    const { onToggle } = renderRow("zoom");
    expect(screen.getByRole("button", { name: "ZOOM" }).className).toBe("filmstrip-drawer__chip is-active");
    expect(screen.getByRole("button", { name: "PRIME" }).className).toBe("filmstrip-drawer__chip");
    fireEvent.click(screen.getByRole("button", { name: "PRIME" }));
    expect(onToggle).toHaveBeenCalledWith("prime");
  });

  it("offers Clear only while the row filters", () => {
    renderRow(null);
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });

  it("clears through its own button", () => {
    const { onClear } = renderRow("prime");
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(onClear).toHaveBeenCalledOnce();
  });

  it.each([
    { where: "all chips shown", scrollLeft: 0, clientWidth: 200, scrollWidth: 200, left: false, right: false },
    {
      where: "at the start of a long row",
      scrollLeft: 0,
      clientWidth: 100,
      scrollWidth: 300,
      left: false,
      right: true,
    },
    { where: "in the middle", scrollLeft: 50, clientWidth: 100, scrollWidth: 300, left: true, right: true },
    { where: "at the end", scrollLeft: 200, clientWidth: 100, scrollWidth: 300, left: true, right: false },
  ])("fades the ends that hide chips: $where", ({ scrollLeft, clientWidth, scrollWidth, left, right }) => {
    const { container } = render(
      <DrawerChipRow
        values={["prime"]}
        label={(value) => value}
        isActive={() => false}
        onToggle={() => {}}
        showClear={false}
        onClear={() => {}}
        measureKey="k"
      />,
    );
    scrollRow(container.querySelector(".filmstrip-drawer__chips")!, scrollLeft, clientWidth, scrollWidth);
    const visible = (side: string) =>
      container.querySelector(`.filmstrip-drawer__fade--${side}`)!.classList.contains("is-visible");
    expect(visible("left")).toBe(left);
    expect(visible("right")).toBe(right);
  });
});
