import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../../ui/pageEvents";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost, type FakeHost } from "../../testing/fakeHost";
import { PhotoSelectionStep } from "./PhotoSelectionStep";

let host: FakeHost;
let infos: string[];

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = createFakeHost();
  infos = [];
  host.handle("debug_log_info", (args) => void infos.push(String(args.info)));
  host.handle("generate_previews", (args) => {
    const paths = args.paths as string[];
    paths.forEach((path, i) =>
      host.emit("preview-ready", {
        session: args.session,
        path,
        preview_path: path.endsWith(".nef") ? null : `/cache/${i}.jpg`,
        error: path.endsWith(".nef") ? "no decoder" : null,
        done: i + 1,
        total: paths.length,
      }),
    );
    return {};
  });
  host.handle("get_preview", (args) => `/cache/large-${String(args.path).slice(-5)}`);
  host.handle("get_file_stats", (args) => {
    const path = String(args.path);
    const day = path.includes("old") ? "2020-01-01" : "2025-10-17";
    return { created: `${day}T12:00:00+00:00`, modified: `${day}T12:00:00+00:00` };
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  window.localStorage.clear();
});

function renderStep(props: Partial<Parameters<typeof PhotoSelectionStep>[0]> = {}) {
  const platform = createPlatform(host.transport);
  const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents() };
  const onPhotosSelected = vi.fn();
  const onDroppedFilesConsumed = vi.fn();
  const view = render(
    <ShellContext.Provider value={shell}>
      <PhotoSelectionStep
        onPhotosSelected={onPhotosSelected}
        droppedFiles={[]}
        onDroppedFilesConsumed={onDroppedFilesConsumed}
        {...props}
      />
    </ShellContext.Provider>,
  );
  return { ...view, onPhotosSelected, onDroppedFilesConsumed, shell };
}

async function choose(paths: string[] | string | null) {
  host.handleShell("dialog_open", () => paths);
  await act(async () => {
    fireEvent.click(document.getElementById("photo-selection-dropzone")!);
  });
}

const frameNumbers = () => [...document.querySelectorAll(".photo-selection-frame")].map((f) => f.getAttribute("title"));
const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

async function space(target: Window | Element = window) {
  await act(async () => {
    fireEvent.keyDown(target, { key: " ", code: "Space" });
  });
}

describe("the photo step", () => {
  it("shows a chosen selection A-Z with previews, 'No preview' for a raw file without one", async () => {
    renderStep();
    await choose(["/r/b.jpg", "/r/a.nef", "/r/c.tif"]);
    await settle();
    expect(frameNumbers()).toEqual(["/r/a.nef", "/r/b.jpg", "/r/c.tif"]);
    expect(document.querySelectorAll(".preview-missing")).toHaveLength(1);
    expect(document.querySelectorAll(".photo-selection-frame__image")).toHaveLength(2);
    expect(screen.getByRole("status").textContent).toContain("Previews ready");
    expect(document.getElementById("photo-selection-count")!.textContent).toBe("3 frames loaded");
    expect(infos).toContain("Preview issue for /r/a.nef: no decoder");
  });

  it("leaves a frame far from the view as it is, and shows its preview once the frame comes near", async () => {
    let tell: IntersectionObserverCallback = () => {};
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        constructor(callback: IntersectionObserverCallback) {
          tell = callback;
        }
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    let send: () => void = () => {};
    host.handle("generate_previews", (args) => {
      const paths = args.paths as string[];
      send = () =>
        paths.forEach((path, i) =>
          host.emit("preview-ready", {
            session: args.session,
            path,
            preview_path: `/cache/${i}.jpg`,
            error: null,
            done: i + 1,
            total: paths.length,
          }),
        );
      return new Promise(() => {});
    });
    renderStep();
    await choose(["/r/a.jpg", "/r/b.jpg"]);
    const frame = (path: string) => document.querySelector(`.photo-selection-frame[title="${path}"]`)!;
    const near = (path: string, isIntersecting: boolean) =>
      act(() =>
        tell([{ target: frame(path), isIntersecting } as IntersectionObserverEntry], {} as IntersectionObserver),
      );
    const images = () =>
      [...document.querySelectorAll(".photo-selection-frame__image")].map((i) =>
        i.closest("[title]")!.getAttribute("title"),
      );
    await near("/r/b.jpg", false);
    await act(async () => send());
    await settle();
    expect(images()).toEqual(["/r/a.jpg"]);
    expect(screen.getByRole("status").textContent).toContain("Previews ready");
    await near("/r/b.jpg", true);
    expect(images()).toEqual(["/r/a.jpg", "/r/b.jpg"]);
  });

  it("says frame and Frame for one photo, and takes a single dialog answer", async () => {
    renderStep();
    await choose("/r/only.jpg");
    expect(document.getElementById("photo-selection-count")!.textContent).toBe("1 frame loaded");
    expect(document.getElementById("photo-selection-continue-button")!.textContent).toBe("Continue with 1 Frame →");
  });

  it("reports a failing dialog on the console and in the debug log, and keeps the step empty", async () => {
    const errors: string[] = [];
    host.handle("debug_log_error", (args) => void errors.push(`${args.component}: ${args.error}`));
    host.handleShell("dialog_open", () => {
      throw new Error("portal gone");
    });
    renderStep();
    await act(async () => {
      fireEvent.click(document.getElementById("photo-selection-dropzone")!);
    });
    await settle();
    expect(console.error).toHaveBeenCalledWith("Error selecting photos:", "Error: portal gone");
    expect(errors).toEqual(["PhotoSelectionStep: Error selecting photos: Error: portal gone"]);
    expect(frameNumbers()).toEqual([]);
  });

  it("takes a waiting drop at once and says so", async () => {
    const { onDroppedFilesConsumed } = renderStep({ droppedFiles: ["/d/2.jpg", "/d/1.jpg"] });
    await settle();
    expect(frameNumbers()).toEqual(["/d/1.jpg", "/d/2.jpg"]);
    expect(onDroppedFilesConsumed).toHaveBeenCalledTimes(1);
  });

  it("opens the lightbox on Space over a frame with a preview, then shows the large one", async () => {
    renderStep();
    await choose(["/r/a.nef", "/r/b.jpg"]);
    await settle();
    const [raw, jpg] = document.querySelectorAll(".photo-selection-frame");
    fireEvent.mouseEnter(raw);
    await space();
    expect(document.getElementById("photo-selection-lightbox")).toBeNull();
    fireEvent.mouseEnter(jpg);
    await space();
    await settle();
    const image = screen.getByAltText("Full size preview") as HTMLImageElement;
    expect(image.src).toBe("fake-asset:///cache/large-b.jpg");
    // A click on the image keeps it; Space anywhere closes it, even with no frame hovered.
    fireEvent.click(image);
    expect(document.getElementById("photo-selection-lightbox")).not.toBeNull();
    fireEvent.mouseLeave(jpg);
    await space();
    expect(document.getElementById("photo-selection-lightbox")).toBeNull();
  });

  it("ignores Space typed into a field, and keeps a late large preview out of a closed lightbox", async () => {
    let answer: (path: string) => void = () => {};
    host.handle("get_preview", () => new Promise<string>((r) => (answer = r)));
    renderStep();
    await choose(["/r/b.jpg"]);
    await settle();
    fireEvent.mouseEnter(document.querySelector(".photo-selection-frame")!);
    const field = document.createElement("input");
    document.body.append(field);
    await space(field);
    expect(document.getElementById("photo-selection-lightbox")).toBeNull();
    field.remove();
    await space();
    expect((screen.getByAltText("Full size preview") as HTMLImageElement).src).toBe("fake-asset:///cache/0.jpg");
    await act(async () => {
      fireEvent.keyDown(window, { key: "Escape" });
    });
    await act(async () => answer("/cache/late.jpg"));
    expect(document.getElementById("photo-selection-lightbox")).toBeNull();
  });

  it("disables ← on the first frame and → on the last", async () => {
    renderStep();
    await choose(["/r/a.jpg", "/r/b.jpg"]);
    const frames = document.querySelectorAll(".photo-selection-frame");
    fireEvent.mouseEnter(frames[0]);
    expect((screen.getByLabelText("Move left") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByLabelText("Move right") as HTMLButtonElement).disabled).toBe(false);
    fireEvent.mouseEnter(frames[1]);
    expect((screen.getByLabelText("Move right") as HTMLButtonElement).disabled).toBe(true);
  });

  it("remembers the invert switch under its storage key", async () => {
    window.localStorage.setItem("filmstrip-invert-previews", "true");
    renderStep();
    const toggle = screen.getByRole("switch");
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle);
    expect(toggle.getAttribute("aria-checked")).toBe("false");
    expect(window.localStorage.getItem("filmstrip-invert-previews")).toBe("false");
  });

  it("ignores a late preview of the pass that Clear All ended, even for the same photo chosen again", async () => {
    // Only the first pass's event is kept; no pass ever answers on its own.
    let late: (() => void) | null = null;
    host.handle("generate_previews", (args) => {
      late ??= () =>
        host.emit("preview-ready", {
          session: args.session,
          path: "/r/a.jpg",
          preview_path: "/cache/a.jpg",
          error: null,
          done: 1,
          total: 1,
        });
      return new Promise(() => {});
    });
    renderStep();
    await choose(["/r/a.jpg"]);
    await act(async () => fireEvent.click(screen.getByText("Clear All")));
    await choose(["/r/a.jpg"]);
    await act(async () => late!());
    expect(frameNumbers()).toEqual(["/r/a.jpg"]);
    // The new pass's frame still waits for its own preview.
    expect(document.querySelector(".photo-selection-frame__image")).toBeNull();
    expect(screen.getByLabelText("Loading preview")).toBeTruthy();
  });

  it("hands on the list and the scan dates of the latest pass, logging each frame", async () => {
    // The first pass's answer is held back until a drop has replaced the list (the first call
    // is the intake's check of the chosen photo). gone.jpg is there but has no birth time.
    let release: () => void = () => {};
    const held = new Promise<void>((r) => (release = r));
    let calls = 0;
    host.handle("file_exists", () => true);
    host.handle("get_file_stats", async (args) => {
      const path = String(args.path);
      if (++calls === 2) {
        await held;
        return { created: "2020-01-01T12:00:00+00:00", modified: "2020-01-01T12:00:00+00:00" };
      }
      if (path.includes("gone")) throw "File not found";
      return { created: "2025-10-17T12:00:00+00:00", modified: "2025-10-17T12:00:00+00:00" };
    });
    const { onPhotosSelected, rerender, shell, onDroppedFilesConsumed } = renderStep();
    await choose(["/r/a.jpg"]);
    const drop = ["/r/a.jpg", "/r/gone.jpg"];
    rerender(
      <ShellContext.Provider value={shell}>
        <PhotoSelectionStep
          onPhotosSelected={onPhotosSelected}
          droppedFiles={drop}
          onDroppedFilesConsumed={onDroppedFilesConsumed}
        />
      </ShellContext.Provider>,
    );
    await settle();
    await act(async () => release());
    await settle();
    await act(async () => fireEvent.click(document.getElementById("photo-selection-continue-button")!));
    await settle();
    expect(onPhotosSelected).toHaveBeenCalledWith(drop, { "/r/a.jpg": "2025-10-17" });
    expect(infos.slice(-5)).toEqual([
      "Passing 2 photos to parent",
      "Scan dates count: 1",
      "Final photo order: [0] a.jpg, [1] gone.jpg",
      "Continue: [0] a.jpg → 2025-10-17",
      "Continue: [1] gone.jpg → NO SCAN DATE",
    ]);
  });
});
