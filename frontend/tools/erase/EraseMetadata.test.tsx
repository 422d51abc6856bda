import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../../ui/pageEvents";
import { ShellContext } from "../../ui/ShellContext";
import { createFakeHost, type FakeHost } from "../../testing/fakeHost";
import { EraseMetadata } from "./EraseMetadata";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

function Holder({ initial }: { initial: string[] }) {
  const [photos, setPhotos] = useState(initial);
  return <EraseMetadata photos={photos} setPhotos={setPhotos} />;
}

function renderErase(host: FakeHost, photos: string[]) {
  const platform = createPlatform(host.transport);
  const shell = { platform, log: createDebugLogClient(platform), events: createPageEvents((run) => run()) };
  render(
    <ShellContext.Provider value={shell}>
      <Holder initial={photos} />
    </ShellContext.Provider>,
  );
}

async function eraseAll(count: number) {
  fireEvent.click(screen.getByRole("button", { name: `Clear Metadata from ${count} Photos` }));
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: "Confirm" }));
  });
}

const listed = () => Array.from(document.querySelectorAll(".erase-metadata__list li"), (li) => li.textContent);
const debugLines = (host: FakeHost) =>
  host.sent.flatMap((m) => (m.kind === "invoke" && m.cmd === "debug_log" ? [String(m.args.message)] : []));

describe("EraseMetadata", () => {
  const photos = ["/roll/a.jpg", "/roll/b.jpg", "/roll/c.jpg"];

  it("stops at the first photo when ExifTool cannot be found, and says so once", async () => {
    const host = createFakeHost();
    host.handle("debug_log", () => null);
    host.handle("clear_all_metadata", () => {
      throw "ExifTool not found: none on PATH";
    });
    renderErase(host, photos);
    await eraseAll(3);
    expect(host.calls().filter((c) => c === "clear_all_metadata")).toHaveLength(1);
    expect(screen.getByRole("alert").textContent).toBe("❌ Failed to clear metadata: ExifTool not found: none on PATH");
    expect(listed()).toEqual(["a.jpg", "b.jpg", "c.jpg"]);
    expect(debugLines(host).filter((l) => l.startsWith("Metadata clear failed"))).toEqual([
      "Metadata clear failed: ExifTool not found: none on PATH",
    ]);
  });

  it("keeps the photos not yet tried when ExifTool stops starting midway", async () => {
    const host = createFakeHost();
    host.handle("debug_log", () => null);
    host.handle("clear_all_metadata", (args) => {
      if ((args.photoPaths as string[])[0] === "/roll/b.jpg") throw "Failed to start exiftool for /roll/b.jpg: gone";
      return { cleared: 1, failures: [] };
    });
    renderErase(host, photos);
    await eraseAll(3);
    expect(host.calls().filter((c) => c === "clear_all_metadata")).toHaveLength(2);
    expect(listed()).toEqual(["b.jpg", "c.jpg"]);
    expect(screen.getByRole("alert").textContent).toBe(
      "❌ Cleared metadata from 1 of 3 photos. The photos still listed could not be cleared: Failed to start exiftool for /roll/b.jpg: gone",
    );
  });

  // The back end answers a reason for each photo it did not clear: given as it is unless the
  // disk says more plainly why (gone, not an image).
  const refusedFor = (photo: string) =>
    photo.endsWith("b.jpg")
      ? `Failed to replace ${photo}: Operation not permitted (os error 1)`
      : `ExifTool error for ${photo}: Error: File format error\n`;
  it.each<[string, Record<string, unknown> | string, string[], string]>([
    [
      "a photo the system will not let be replaced (immutable)",
      { is_file: true, is_image: true },
      ["/roll/b.jpg"],
      "The photo still listed could not be cleared: b.jpg: Failed to replace /roll/b.jpg: Operation not permitted (os error 1)",
    ],
    [
      "an image ExifTool refuses, with ExifTool's message",
      { is_file: true, is_image: true },
      ["/roll/c.jpg"],
      "The photo still listed could not be cleared: c.jpg: ExifTool error for /roll/c.jpg: Error: File format error",
    ],
    [
      "a photo deleted after it was chosen",
      "File not found: /roll/b.jpg",
      ["/roll/b.jpg"],
      "The photo still listed could not be cleared: b.jpg: File not found: /roll/b.jpg",
    ],
    [
      "two refused photos, each with its reason",
      { is_file: true, is_image: false },
      ["/roll/b.jpg", "/roll/c.jpg"],
      "The photos still listed could not be cleared: b.jpg: not an image whose metadata can be cleared; " +
        "c.jpg: not an image whose metadata can be cleared",
    ],
  ])("goes on past %s and keeps only the refused, saying why", async (_what, stats, refused, said) => {
    const host = createFakeHost();
    host.handle("debug_log", () => null);
    host.handle("clear_all_metadata", (args) => {
      const photo = (args.photoPaths as string[])[0];
      if (!refused.includes(photo)) return { cleared: 1, failures: [] };
      return { cleared: 0, failures: [{ photo, reason: refusedFor(photo) }] };
    });
    host.handle("get_file_stats", () => {
      if (typeof stats === "string") throw stats;
      return { created: "", modified: "", writable: true, resolved_path: "", ...stats };
    });
    host.handle("file_exists", () => typeof stats !== "string");
    renderErase(host, photos);
    await eraseAll(3);
    expect(host.calls().filter((c) => c === "clear_all_metadata")).toHaveLength(3);
    expect(listed()).toEqual(refused.map((p) => p.slice("/roll/".length)));
    const cleared = 3 - refused.length;
    expect(screen.getByRole("alert").textContent).toBe(`❌ Cleared metadata from ${cleared} of 3 photos. ${said}`);
  });
});
