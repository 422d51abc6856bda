import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ShellContext } from "../../ui/ShellContext";
import { quietShell } from "../testShell";
import { createFakeHost } from "../../testing/fakeHost";
import type { DestinationSettings } from "../../models/records";
import type { DestinationStepProps } from "../stepProps";
import { DestinationStep } from "./DestinationStep";
import { DNG_CONVERSION_NOTICE_DISMISSED } from "./rawNotice";

function setup(over: Partial<DestinationStepProps> = {}) {
  const fake = createFakeHost();
  fake.handle("get_file_stats", () => ({
    created: "2025-10-17T10:00:00+00:00",
    modified: "2025-10-17T10:00:00+00:00",
  }));
  fake.handle("debug_log", () => null);
  fake.handle("generate_previews", () => ({}));
  let folder: string | null = "/out";
  fake.handleShell("dialog_open", () => folder);
  const shell = quietShell(fake);
  const onComplete = vi.fn();
  const props: DestinationStepProps = {
    photos: ["/r/a.jpg", "/r/b.jpg"],
    filmData: { manufacturer: "Kodak", film_name: "Gold", iso: "200", format: "35mm", film_stock_type: "" },
    cameraData: { manufacturer: "Nikon", model: "F3", serial: "", camera_type: "", supported_frame_sizes: [] },
    lensData: { mode: "none", availableLenses: [], lensAssignments: {} },
    existingSettings: null,
    onBack: () => {},
    onComplete,
    transitionDirection: "forward",
    animateBottomNav: false,
    ...over,
  };
  const view = (p: DestinationStepProps) => (
    <ShellContext.Provider value={shell}>
      <DestinationStep {...p} />
    </ShellContext.Provider>
  );
  const result = render(view(props));
  return {
    fake,
    onComplete,
    setFolder: (f: string | null) => (folder = f),
    rerender: (p: Partial<DestinationStepProps>) => result.rerender(view({ ...props, ...p })),
  };
}

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const continueButton = () => screen.getByRole("button", { name: "Continue to Review →" }) as HTMLButtonElement;
const noticeTitle = () => screen.queryByText("RAW File Conversion Notice");

beforeEach(() => window.localStorage.clear());

describe("DestinationStep", () => {
  it("hands over the defaults with the builder's COUNTER pattern", async () => {
    const { onComplete } = setup();
    await flush();
    expect(screen.getByText("Configure how your 2 photos will be processed and where they'll be saved.")).toBeTruthy();
    fireEvent.click(continueButton());
    const record = onComplete.mock.calls[0][0] as DestinationSettings;
    expect(record.destinationType).toBe("overwrite");
    expect(record.filenamePattern.map((p) => p.value)).toEqual(["COUNTER"]);
    expect("destinationPath" in record).toBe(false);
    expect("frameDates" in record).toBe(false);
  });

  it("needs a folder for copies and forgets it again for in-place writing", async () => {
    const { onComplete, setFolder } = setup({ photos: ["/r/a.jpg"] });
    expect(screen.getByText("Configure how your 1 photo will be processed and where they'll be saved.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Create Copies/ }));
    expect(screen.getByText("No folder selected")).toBeTruthy();
    expect(continueButton().disabled).toBe(true);
    setFolder(null);
    fireEvent.click(screen.getByRole("button", { name: "Choose Folder" }));
    await flush();
    expect(continueButton().disabled).toBe(true);
    setFolder("/out");
    fireEvent.click(screen.getByRole("button", { name: "Choose Folder" }));
    await flush();
    expect(screen.getByText("/out")).toBeTruthy();
    expect(continueButton().disabled).toBe(false);
    fireEvent.click(continueButton());
    expect(onComplete.mock.calls[0][0].destinationPath).toBe("/out");
    fireEvent.click(screen.getByRole("button", { name: /Use Existing Folder/ }));
    fireEvent.click(continueButton());
    expect("destinationPath" in onComplete.mock.calls[1][0]).toBe(false);
  });

  it("writes a failed folder pick into the debug log and keeps the step as it was", async () => {
    const { fake } = setup({ photos: ["/r/a.jpg"] });
    fake.handle("debug_log_error", () => null);
    fake.handleShell("dialog_open", () => {
      // The host answers a failure with its text.
      throw "portal gone";
    });
    fireEvent.click(screen.getByRole("button", { name: /Create Copies/ }));
    fireEvent.click(screen.getByRole("button", { name: "Choose Folder" }));
    await flush();
    await flush();
    const logged = fake.sent.find((m) => m.kind === "invoke" && m.cmd === "debug_log_error");
    expect(logged?.kind === "invoke" && logged.args).toEqual({
      component: "DestinationStep",
      error: "Error selecting destination: portal gone",
    });
    expect(screen.getByText("No folder selected")).toBeTruthy();
  });

  it.each([
    [["/r/a.jpg", "/r/b.DNG"], null],
    [["/r/a.NEF", "/r/b.nef"], "2 proprietary RAW files have been selected for this conversion."],
    [["/r/a.cr3"], "A proprietary RAW file has been selected for this conversion."],
  ])("for %j the notice says %s", (photos, text) => {
    setup({ photos });
    if (text === null) expect(noticeTitle()).toBeNull();
    else expect(screen.getByText(text)).toBeTruthy();
  });

  it("opens the notice again unless its box was ticked", () => {
    const first = setup({ photos: ["/r/a.nef"] });
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(noticeTitle()).toBeNull();
    first.rerender({ photos: ["/r/b.nef"] });
    expect(noticeTitle()).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Don't show this notice again"));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(window.localStorage.getItem(DNG_CONVERSION_NOTICE_DISMISSED)).toBe("true");
    first.rerender({ photos: ["/r/c.nef"] });
    expect(noticeTitle()).toBeNull();
  });

  it("keeps the frame dates while another date mode is chosen", async () => {
    const existing: DestinationSettings = {
      destinationType: "overwrite",
      filenamePattern: [{ id: "c", type: "tag", value: "COUNTER" }],
      counterPadding: 3,
      dateFormat: "YYYY-MM-DD",
      useCustomDate: false,
      customDateFormat: "",
      replaceDashes: false,
      dateValue: "per_frame",
      customDateValue: "2025-06-01",
      frameDates: { "/r/a.jpg": "2025-05-01" },
      useExistingFilenames: false,
    };
    const { onComplete, fake } = setup({ existingSettings: existing });
    await flush();
    expect(screen.getByText(/1 of 2 frames dated/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Edit dates →" }));
    expect(screen.getByText("Assign Dates")).toBeTruthy();
    await flush();
    expect(fake.calls()).toContain("generate_previews");
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    fireEvent.click(continueButton());
    expect("frameDates" in onComplete.mock.calls[0][0]).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Per Frame" }));
    fireEvent.click(continueButton());
    expect(onComplete.mock.calls[1][0].frameDates).toEqual({ "/r/a.jpg": "2025-05-01" });
  });
});
