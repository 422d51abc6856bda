// The photo step alone over an in-memory host, for the strip benchmark: 300 frames, and
// "preview-ready" events sent one at a time on the benchmark's demand. Only the intake's file
// stats answer, so the scan-date pass waits and only the preview events reach the page.
import { createRoot } from "react-dom/client";
import "../../styles/index.css";
import { createPlatform } from "../../bridge/platform";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../../ui/pageEvents";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost } from "../../testing/fakeHost";
import { PhotoSelectionStep } from "../../wizard/photos/PhotoSelectionStep";

const COUNT = 300;
const host = createFakeHost();
let session = "";
host.handle("generate_previews", (args) => {
  session = String(args.session);
  return new Promise(() => {});
});
// The intake's check of each chosen path is answered; the scan-date pass's reads are not.
const checked = new Set<string>();
host.handle("get_file_stats", (args) => {
  const path = String(args.path);
  if (checked.has(path)) return new Promise(() => {});
  checked.add(path);
  return { created: "", modified: "", is_file: true, writable: true, resolved_path: path, is_image: true };
});
host.handle("debug_log_info", () => null);
const paths = Array.from({ length: COUNT }, (_, i) => `/roll/frame-${String(i).padStart(3, "0")}.jpg`);
host.handleShell("dialog_open", () => paths);

// One small image for every preview, so decoding costs next to nothing.
const canvas = document.createElement("canvas");
canvas.width = 120;
canvas.height = 80;
const g = canvas.getContext("2d")!;
g.fillStyle = "#c08040";
g.fillRect(0, 0, 120, 80);
const preview = canvas.toDataURL("image/png");

const platform = createPlatform({ ...host.transport, assetUrl: () => preview });
const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents() };

declare global {
  interface Window {
    stripBench: {
      ready: () => boolean;
      sendPreview: (done: number) => void;
      framesShownScrollingThrough: () => Promise<number>;
    };
  }
}

window.stripBench = {
  ready: () => session !== "" && document.querySelectorAll(".photo-selection-frame").length === COUNT,
  // Frames away from the view take their previews as they come near: the strip is scrolled
  // through half a view at a time, and every frame must have shown its image on the way.
  framesShownScrollingThrough: async () => {
    const scroller = document.getElementById("photo-selection-filmstrip-scroller")!;
    const shown = new Set<string>();
    const twoFrames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    for (let left = 0; left <= scroller.scrollWidth; left += scroller.clientWidth / 2) {
      scroller.scrollLeft = left;
      await twoFrames();
      for (const image of document.querySelectorAll(".photo-selection-frame__image"))
        shown.add(image.closest(".photo-selection-frame")!.getAttribute("data-frame-id")!);
    }
    scroller.scrollLeft = 0;
    await twoFrames();
    return shown.size;
  },
  sendPreview: (done) =>
    host.emit("preview-ready", {
      session,
      path: paths[done - 1],
      preview_path: `/cache/${done}.jpg`,
      error: null,
      done,
      total: COUNT,
    }),
};

createRoot(document.getElementById("root")!).render(
  <ShellContext.Provider value={shell}>
    <PhotoSelectionStep onPhotosSelected={() => {}} droppedFiles={[]} onDroppedFilesConsumed={() => {}} />
  </ShellContext.Provider>,
);
