import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ShellContext } from "../../../ui/ShellContext";
import { quietShell } from "../../testShell";
import { stubPaneWidth } from "./testPane";
import { createFakeHost } from "../../../testing/fakeHost";
import { JustifiedFrameGrid } from "./JustifiedFrameGrid";

// Images that load only when the test says so, with the size it gives.
class HeldImage {
  static held: HeldImage[] = [];
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 0;
  naturalHeight = 0;
  src = "";
  constructor() {
    HeldImage.held.push(this);
  }
  load(w: number, h: number) {
    this.naturalWidth = w;
    this.naturalHeight = h;
    this.onload?.();
  }
}

const frames = [
  { photo: "/r/a.jpg", index: 0 },
  { photo: "/r/b.jpg", index: 1 },
];

function setup(paneWidth: number) {
  const fake = createFakeHost();
  fake.handle("debug_log", () => null);
  const shell = quietShell(fake);
  stubPaneWidth(paneWidth);
  const view = (thumbnails: Record<string, string>, loadStarted = true) => (
    <ShellContext.Provider value={shell}>
      <div data-section="right-pane">
        <JustifiedFrameGrid
          frames={frames}
          thumbnails={thumbnails}
          filmLabel="Kodak Portra"
          loadStarted={loadStarted}
          hoveredIndex={null}
          renderFrame={(frame) => <span>{frame.photo}</span>}
          handlersFor={() => ({ onClick() {}, onDoubleClick() {}, onMouseEnter() {}, onMouseLeave() {} })}
        />
      </div>
    </ShellContext.Provider>
  );
  return { view, ...render(view({}, false)) };
}

const widths = () => [...document.querySelectorAll<HTMLElement>(".filmstrip-frame")].map((el) => el.style.width);
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

beforeEach(() => {
  HeldImage.held = [];
  vi.stubGlobal("Image", HeldImage);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("JustifiedFrameGrid", () => {
  it("waits for the load, then lays out 3:2 until the sizes of one settled batch arrive", async () => {
    const { view, rerender } = setup(1248);
    expect(screen.getByText("Loading thumbnails...")).toBeTruthy();

    rerender(view({ "/r/a.jpg": "blob:a" }));
    expect(widths()).toEqual(["396px", "396px"]);
    const first = HeldImage.held.slice();
    // The map changes before the first batch settled: that batch is dropped.
    rerender(view({ "/r/a.jpg": "blob:a", "/r/b.jpg": "blob:b" }));
    const second = HeldImage.held.slice(first.length);
    first[0].load(1000, 1000);
    await flush();
    expect(widths()).toEqual(["396px", "396px"]);

    second[0].load(1000, 1000);
    second[1].load(1500, 1000);
    await flush();
    expect(widths()).toEqual(["264px", "396px"]);
    // The strip's edge print and the end of the roll.
    expect(screen.getAllByText("ROW 1")).toHaveLength(2);
    expect(screen.getByText("END")).toBeTruthy();
  });

  it("shows the fallback tiles while the pane has no width", () => {
    const { view, rerender } = setup(0);
    rerender(view({}));
    expect(document.querySelectorAll(".filmstrip-fallback-tile")).toHaveLength(2);
    expect(document.querySelector(".filmstrip-strip")).toBeNull();
  });
});
