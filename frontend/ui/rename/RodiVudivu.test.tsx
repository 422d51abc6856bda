import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { todayYmd } from "../../lib/dateHelpers";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createPageEvents } from "../pageEvents";
import { ShellContext } from "../ShellContext";
import { createFakeHost } from "../../testing/fakeHost";
import type { PatternItem } from "../../models/records";
import { RodiVudivu, type RodiVudivuProps } from "./RodiVudivu";
import { PREVIEW_DELAY_MS } from "./useRenamePreview";

function setup(props: RodiVudivuProps) {
  const fake = createFakeHost();
  fake.handle("get_file_stats", () => ({
    created: "2025-10-17T10:00:00+00:00",
    modified: "2025-10-17T10:00:00+00:00",
  }));
  fake.handle("extract_photo_metadata", (args) =>
    (args.photoPaths as string[]).map(() => ({
      date: "",
      camera_model: "Nikon F3",
      lens_name: "",
      film_name: "",
      film_speed: "ISO 400",
      focal_length: "",
      max_aperture: "",
    })),
  );
  // The back end's names: "n-" and the photo's number, with the photo's own extension.
  fake.handle("generate_rename_preview", (args) =>
    (args.photoPaths as string[]).map((old, i) => ({ old, new: old.replace(/[^/.]*(\.[^/.]*)$/, `n-${i + 1}$1`) })),
  );
  fake.handle("debug_log", () => null);
  const platform = createPlatform(fake.transport);
  const shell = {
    platform,
    log: createDebugLogClient(platform, { log() {}, warn() {}, error() {} }),
    events: createPageEvents((run) => run()),
  };
  const view = (p: RodiVudivuProps) => (
    <ShellContext.Provider value={shell}>
      <RodiVudivu {...p} />
    </ShellContext.Provider>
  );
  const result = render(view(props));
  return { fake, rerender: (p: RodiVudivuProps) => result.rerender(view(p)) };
}

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const items = () => Array.from(document.querySelectorAll(".rodivudivu-item-label"), (el) => el.textContent);
const itemNamed = (label: string) => screen.getByText(label, { selector: ".rodivudivu-item-label" }).parentElement!;

const wizardProps = (over: Partial<RodiVudivuProps> = {}): RodiVudivuProps => ({
  isInWizard: true,
  hidePhotoSelection: true,
  droppedFiles: ["/roll/1.jpg", "/roll/2.jpg"],
  onOpenFrameDates: () => {},
  ...over,
});

describe("RodiVudivu in the wizard", () => {
  it("reports every value on first show, the pattern with its COUNTER", () => {
    const reports = {
      onPatternChange: vi.fn(),
      onCounterPaddingChange: vi.fn(),
      onDateFormatChange: vi.fn(),
      onUseCustomDateChange: vi.fn(),
      onCustomDateFormatChange: vi.fn(),
      onReplaceDashesChange: vi.fn(),
      onDateValueChange: vi.fn(),
      onCustomDateValueChange: vi.fn(),
      onUseExistingFilenamesChange: vi.fn(),
    };
    setup(wizardProps({ ...reports, initialPattern: [{ id: "d", type: "tag", value: "DATE" }] }));
    const first = (fn: ReturnType<typeof vi.fn>) => fn.mock.calls[0]?.[0];
    expect((first(reports.onPatternChange) as PatternItem[]).map((p) => p.value)).toEqual(["DATE", "COUNTER"]);
    expect(first(reports.onCounterPaddingChange)).toBe(3);
    expect(first(reports.onDateFormatChange)).toBe("YYYY-MM-DD");
    expect(first(reports.onUseCustomDateChange)).toBe(false);
    expect(first(reports.onCustomDateFormatChange)).toBe("");
    expect(first(reports.onReplaceDashesChange)).toBe(false);
    expect(first(reports.onDateValueChange)).toBe("file_creation");
    // The local day, not UTC's.
    expect(first(reports.onCustomDateValueChange)).toBe(todayYmd());
    expect(first(reports.onUseExistingFilenamesChange)).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "FILM NAME" }));
    expect((reports.onPatternChange.mock.calls.at(-1)![0] as PatternItem[]).map((p) => p.value)).toEqual([
      "DATE",
      "COUNTER",
      "FILM_NAME",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Custom Date" }));
    expect(reports.onDateValueChange).toHaveBeenLastCalledWith("custom_date");
  });

  it("keeps COUNTER: no ×, double click does nothing; other items go either way", () => {
    setup(
      wizardProps({
        initialPattern: [
          { id: "d", type: "tag", value: "DATE" },
          { id: "t", type: "text", value: "roll" },
        ],
      }),
    );
    expect(items()).toEqual(["[DATE]", "roll", "[COUNTER]"]);
    const counter = itemNamed("[COUNTER]");
    expect(within(counter).queryByRole("button", { name: "Remove" })).toBeNull();
    expect(counter.title).toBe("Counter is required and cannot be removed");
    fireEvent.doubleClick(counter);
    fireEvent.doubleClick(itemNamed("roll"));
    expect(items()).toEqual(["[DATE]", "[COUNTER]"]);
    fireEvent.click(within(itemNamed("[DATE]")).getByRole("button", { name: "Remove" }));
    expect(items()).toEqual(["[COUNTER]"]);
  });

  it("reads the handed-in photos once however often the parent renders an equal list", async () => {
    const { fake, rerender } = setup(wizardProps());
    await flush();
    rerender(wizardProps({ droppedFiles: ["/roll/1.jpg", "/roll/2.jpg"] }));
    await flush();
    expect(fake.calls().filter((c) => c === "get_file_stats")).toHaveLength(2);
    rerender(wizardProps({ droppedFiles: ["/roll/1.jpg", "/roll/2.jpg", "/roll/3.jpg"] }));
    await flush();
    expect(fake.calls().filter((c) => c === "get_file_stats")).toHaveLength(5);
    expect(fake.calls()).not.toContain("extract_photo_metadata");
  });

  it("offers Per Frame with its summary, no photo row, no EXIF option and no apply button", () => {
    const open = vi.fn();
    setup(wizardProps({ onOpenFrameDates: open, initialDateValue: "per_frame" }));
    expect(screen.queryByText("Select Photos")).toBeNull();
    expect(screen.getByText("No frames dated yet. Undated frames use today.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Assign dates →" }));
    expect(open).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    expect(screen.queryByText("Also update EXIF date metadata to match this date")).toBeNull();
    expect(screen.queryByRole("button", { name: "Apply Rename" })).toBeNull();
  });

  it.each([
    [
      { "/roll/1.jpg": "2025-05-01" },
      "1 of 2 frames dated · 1 date on this roll. Undated frames follow the previous dated frame.",
    ],
    [
      { "/roll/1.jpg": "2025-05-01", "/roll/2.jpg": "2025-05-03" },
      "2 of 2 frames dated · 2 dates on this roll. Undated frames follow the previous dated frame.",
    ],
  ])("summarises the frame dates %j", (frameDates, text) => {
    setup(wizardProps({ frameDates, initialDateValue: "per_frame" }));
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Edit dates →" })).toBeTruthy();
  });

  it("hides the editor while existing filenames are used, keeping its values", () => {
    setup(wizardProps({ initialPattern: [{ id: "d", type: "tag", value: "DATE" }] }));
    fireEvent.click(screen.getByRole("checkbox", { name: /Use existing filenames/ }));
    expect(screen.queryByText("Name Builder")).toBeNull();
    fireEvent.click(screen.getByRole("checkbox", { name: /Use existing filenames/ }));
    expect(items()).toEqual(["[DATE]", "[COUNTER]"]);
  });
});

describe("RodiVudivu in the tools view", () => {
  const toolsProps = (over: Partial<RodiVudivuProps> = {}): RodiVudivuProps => ({
    hideUseExistingFilenames: true,
    ...over,
  });

  it("takes only photo files from a drop and always tells the parent", async () => {
    const consumed = vi.fn();
    const { rerender } = setup(
      toolsProps({ droppedFiles: ["/s/a.JPG", "/s/notes.txt", "/s/b.nef"], onDroppedFilesConsumed: consumed }),
    );
    await flush();
    expect(screen.getByText("2 photos selected")).toBeTruthy();
    rerender(toolsProps({ droppedFiles: ["/s/readme.md"], onDroppedFilesConsumed: consumed }));
    await flush();
    expect(screen.getByText("2 photos selected")).toBeTruthy();
    expect(consumed).toHaveBeenCalledTimes(2);
  });

  it("keeps the counter padding between 1 and 6", () => {
    setup(toolsProps());
    const fewer = screen.getByRole("button", { name: "Fewer digits" });
    const more = screen.getByRole("button", { name: "More digits" });
    for (let i = 0; i < 4; i++) fireEvent.click(fewer);
    expect(screen.getByText("1 digits")).toBeTruthy();
    expect((fewer as HTMLButtonElement).disabled).toBe(true);
    for (let i = 0; i < 8; i++) fireEvent.click(more);
    expect(screen.getByText("000001")).toBeTruthy();
    expect(screen.getByText("6 digits")).toBeTruthy();
    expect((more as HTMLButtonElement).disabled).toBe(true);
  });

  it("adds trimmed custom text on Enter and nothing for a blank one", () => {
    setup(toolsProps());
    fireEvent.click(screen.getByRole("button", { name: "+ Custom Text" }));
    const input = screen.getByPlaceholderText("Type custom text...");
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(items()).toEqual(["[COUNTER]"]);
    fireEvent.change(input, { target: { value: "  Roll 12 " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(items()).toEqual(["[COUNTER]", "Roll 12"]);
    expect(screen.queryByPlaceholderText("Type custom text...")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "+ Custom Text" }));
    fireEvent.change(screen.getByPlaceholderText("Type custom text..."), { target: { value: "x" } });
    fireEvent.keyDown(screen.getByPlaceholderText("Type custom text..."), { key: "Escape" });
    expect(screen.queryByPlaceholderText("Type custom text...")).toBeNull();
    expect(items()).toEqual(["[COUNTER]", "Roll 12"]);
  });

  const examples = () => Array.from(document.querySelectorAll(".rodivudivu-example"), (el) => el.textContent);
  const answered = () => act(() => new Promise((r) => setTimeout(r, PREVIEW_DELAY_MS + 50)));

  it("shows one example per photo, three at most, and all of five once asked", async () => {
    const { rerender } = setup(toolsProps({ droppedFiles: ["/s/a.jpg"] }));
    await answered();
    expect(examples()).toEqual(["n-1.jpg"]);
    expect(screen.queryByRole("button", { name: /Show All/ })).toBeNull();
    rerender(toolsProps({ droppedFiles: ["/s/1.jpg", "/s/2.jpg", "/s/3.jpg", "/s/4.jpg", "/s/5.TIF"] }));
    await answered();
    expect(examples()).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Show All (5)" }));
    expect(examples()).toEqual(["n-1.jpg", "n-2.jpg", "n-3.jpg", "n-4.jpg", "n-5.TIF"]);
    expect(screen.getByRole("button", { name: "Show Less (3)" })).toBeTruthy();
  });

  it("shows only names the back end gave: a placeholder first, the last names while an edit is asked", async () => {
    let answer = "x";
    const { fake } = setup(toolsProps({ droppedFiles: ["/s/a.jpg", "/s/b.jpg"] }));
    fake.handle("generate_rename_preview", (args) =>
      (args.photoPaths as string[]).map((old) => ({ old, new: `/s/${answer}.jpg` })),
    );
    await flush();
    expect(examples()).toEqual(["…", "…"]);
    await answered();
    expect(examples()).toEqual(["x.jpg", "x.jpg"]);
    answer = "y";
    fireEvent.click(screen.getByRole("button", { name: "CAMERA MODEL" }));
    expect(examples()).toEqual(["x.jpg", "x.jpg"]);
    expect(document.querySelectorAll(".rodivudivu-example-stale")).toHaveLength(2);
    await answered();
    expect(examples()).toEqual(["y.jpg", "y.jpg"]);
    expect(document.querySelectorAll(".rodivudivu-example-stale")).toHaveLength(0);
  });

  it("says why when the back end cannot name the photos", async () => {
    const { fake } = setup(toolsProps({ droppedFiles: ["/s/a.jpg"] }));
    fake.handle("generate_rename_preview", () => {
      throw "ExifTool not found: no exiftool on PATH";
    });
    await answered();
    expect(examples()).toEqual([]);
    expect(screen.getByText("The new names cannot be shown: ExifTool not found: no exiftool on PATH")).toBeTruthy();
  });

  it("names nothing and offers no rename while the custom date is empty", async () => {
    const { fake } = setup(toolsProps({ droppedFiles: ["/s/a.jpg"] }));
    fireEvent.click(screen.getByRole("button", { name: "Custom Date" }));
    fireEvent.change(document.getElementById("rodivudivu-custom-date-input")!, { target: { value: "" } });
    await answered();
    expect(examples()).toEqual([]);
    expect(screen.getByText("Choose a day for Custom Date to see the new names.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Apply Rename" }) as HTMLButtonElement).disabled).toBe(true);
    const asked = fake.sent.flatMap((m) =>
      m.kind === "invoke" && m.cmd === "generate_rename_preview" ? [m.args] : [],
    );
    expect(asked.map((a) => a.customDateValue)).not.toContain("");
    fireEvent.change(document.getElementById("rodivudivu-custom-date-input")!, { target: { value: "2025-10-17" } });
    await answered();
    expect(examples()).toEqual(["n-1.jpg"]);
    expect((screen.getByRole("button", { name: "Apply Rename" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("offers the EXIF option except for the scan date, and no Per Frame", () => {
    setup(toolsProps({ droppedFiles: ["/s/a.jpg"] }));
    expect(screen.queryByRole("button", { name: "Per Frame" })).toBeNull();
    expect(screen.queryByText("Also update EXIF date metadata to match this date")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    expect(screen.getByText("Also update EXIF date metadata to match this date")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Date of Scan" }));
    expect(screen.queryByText("Also update EXIF date metadata to match this date")).toBeNull();
  });

  it("asks the back end for the examples with the custom format as typed and no custom day", async () => {
    const { fake } = setup(toolsProps({ droppedFiles: ["/s/a.jpg"] }));
    await flush();
    fireEvent.click(screen.getByRole("button", { name: /CUSTOM/ }));
    await act(() => new Promise((r) => setTimeout(r, PREVIEW_DELAY_MS + 50)));
    const asked = fake.sent.flatMap((m) =>
      m.kind === "invoke" && m.cmd === "generate_rename_preview" ? [m.args] : [],
    );
    expect(asked.at(-1)).toMatchObject({
      photoPaths: ["/s/a.jpg"],
      dateFormat: "",
      dateValue: "file_creation",
      customDateValue: null,
    });
    // Changes in quick succession make one request.
    expect(asked).toHaveLength(1);
  });

  it("marks the chips no photo can fill and warns when the pattern uses one a photo lacks", async () => {
    const { fake } = setup(toolsProps());
    fake.handleShell("dialog_open", () => ["/s/a.jpg", "/s/b.jpg"]);
    // The first photo has a focal length, the second none; neither has a lens or a film.
    fake.handle("extract_photo_metadata", () => [
      {
        date: "",
        camera_model: "Nikon F3",
        lens_name: "",
        film_name: "",
        film_speed: "",
        focal_length: "50.0 mm",
        max_aperture: "",
      },
      {
        date: "",
        camera_model: "Nikon F3",
        lens_name: "",
        film_name: "",
        film_speed: "",
        focal_length: "",
        max_aperture: "",
      },
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Select Photos" }));
    await flush();
    const chips = Array.from(document.querySelectorAll<HTMLElement>(".rodivudivu-chip"), (c) => [
      c.dataset.tag,
      c.classList.contains("rodivudivu-chip-unavailable"),
    ]);
    expect(chips.filter(([, unavailable]) => unavailable).map(([tag]) => tag)).toEqual([
      "LENS_NAME",
      "FILM_NAME",
      "MAX_APERTURE",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "LENS NAME" }));
    expect(items()).toEqual(["[COUNTER]"]);
    expect(screen.queryByText("Incomplete Metadata Detected:")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "FOCAL LENGTH" }));
    expect(items()).toEqual(["[COUNTER]", "[FOCAL LENGTH]"]);
    expect(screen.getByText("Incomplete Metadata Detected:")).toBeTruthy();
  });
});
