import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createFakeHost } from "../../testing/fakeHost";
import { applyRename, previewArgs, sequentialDate, type RenameRequest } from "./applyRename";

const savedZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "America/Santiago";
});
afterAll(() => {
  process.env.TZ = savedZone;
});

const request = (over: Partial<RenameRequest> = {}): RenameRequest => ({
  photos: ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg"],
  pattern: [{ id: "counter-1", type: "tag", value: "COUNTER" }],
  counterPadding: 3,
  dateFormat: "YYYY-MM-DD",
  replaceDashes: false,
  dateValue: "today",
  customDateValue: "2025-03-09",
  ...over,
});

const pairs = [
  { old: "/r/a.jpg", new: "/r/001.jpg" },
  { old: "/r/b.jpg", new: "/r/002.jpg" },
  { old: "/r/c.jpg", new: "/r/003.jpg" },
];

function host(files: Set<string>, fail: Partial<Record<string, (args: Record<string, unknown>) => unknown>> = {}) {
  const fake = createFakeHost();
  const logged: string[] = [];
  fake.handle("generate_rename_preview", fail.generate_rename_preview ?? (() => pairs));
  fake.handle("write_metadata", fail.write_metadata ?? (() => 1));
  fake.handle("apply_file_rename", fail.apply_file_rename ?? (() => null));
  fake.handle("file_exists", (args) => files.has(String(args.path)));
  fake.handle("debug_log_error", () => null);
  const platform = createPlatform(fake.transport);
  const log = {
    debugLog: async (message: string) => void logged.push(message),
    reportError: createDebugLogClient(platform).reportError,
  };
  const metadataCalls = () =>
    fake.sent.flatMap((m) => (m.kind === "invoke" && m.cmd === "write_metadata" ? [m.args] : []));
  return { fake, platform, log, logged, metadataCalls };
}

describe("previewArgs", () => {
  it.each([
    ["custom_date", "2025-03-09"],
    ["today", null],
    ["file_creation", null],
  ] as const)("with %s sends customDateValue %s", (dateValue, expected) => {
    expect(previewArgs(request({ dateValue })).customDateValue).toBe(expected);
  });
});

describe("sequentialDate", () => {
  // Made after the zone is set.
  const now = () => new Date(2025, 9, 17, 14, 30, 5);
  it.each([
    ["today", 0, "2025:10:17 14:30:05"],
    ["today", 2, "2025:10:17 14:30:07"],
    // Local midnight of the custom day, not UTC midnight.
    ["custom_date", 1, "2025:03:09 00:00:01"],
    ["custom_date", 61, "2025:03:09 00:01:01"],
  ] as const)("%s, photo %i: %s", (dateValue, index, expected) => {
    expect(sequentialDate(dateValue, "2025-03-09", index, now())).toBe(expected);
  });

  it("falls back to now for a custom date that names no day", () => {
    expect(sequentialDate("custom_date", "", 0, now())).toBe("2025:10:17 14:30:05");
  });
});

describe("applyRename", () => {
  it("renames with the back end's pairs and says so", async () => {
    const h = host(new Set());
    const outcome = await applyRename(h.platform, h.log, request(), false);
    expect(outcome).toEqual({ ok: true, message: "Successfully renamed 3 files!" });
    expect(h.fake.calls()).toEqual(["generate_rename_preview", "apply_file_rename"]);
    expect(h.logged).toEqual([
      "RodiVudivu: Applying rename from Tools mode",
      "RodiVudivu: Generated 3 rename pairs",
      "RodiVudivu: Rename applied successfully",
    ]);
  });

  it("writes sequential dates alone, under the old paths, before renaming", async () => {
    const h = host(new Set());
    let clock = new Date(2025, 9, 17, 14, 30, 5).getTime();
    const outcome = await applyRename(h.platform, h.log, request(), true, () => new Date((clock += 1000)));
    expect(outcome).toEqual({ ok: true, message: "Successfully renamed 3 files and updated metadata dates!" });
    expect(h.fake.calls()).toEqual([
      "generate_rename_preview",
      "write_metadata",
      "write_metadata",
      "write_metadata",
      "apply_file_rename",
    ]);
    const calls = h.metadataCalls();
    expect(calls.map((c) => c.photoPaths)).toEqual([["/r/a.jpg"], ["/r/b.jpg"], ["/r/c.jpg"]]);
    expect(calls.every((c) => c.datesOnly === true)).toBe(true);
    // The current time is read anew for each photo, plus the photo's index.
    expect(calls.map((c) => (c.metadata as { date_time_original: string }).date_time_original)).toEqual([
      "2025:10:17 14:30:06",
      "2025:10:17 14:30:08",
      "2025:10:17 14:30:10",
    ]);
    const only = Object.entries(calls[0].metadata as Record<string, unknown>).filter(([, v]) => v !== null);
    expect(only).toEqual([["date_time_original", "2025:10:17 14:30:06"]]);
  });

  it("writes no dates for the scan date, even when asked", async () => {
    const h = host(new Set());
    const outcome = await applyRename(h.platform, h.log, request({ dateValue: "file_creation" }), true);
    expect(outcome).toEqual({ ok: true, message: "Successfully renamed 3 files!" });
    expect(h.metadataCalls()).toEqual([]);
  });

  it("renames nothing when a date write fails", async () => {
    const h = host(new Set(), {
      write_metadata: (args) => {
        if ((args.photoPaths as string[])[0] === "/r/b.jpg") throw "ExifTool error for /r/b.jpg: bad";
        return 1;
      },
    });
    const outcome = await applyRename(h.platform, h.log, request({ dateValue: "custom_date" }), true);
    expect(outcome).toEqual({
      ok: false,
      message: "Failed to rename files: ExifTool error for /r/b.jpg: bad",
      photos: null,
    });
    expect(h.fake.calls()).not.toContain("apply_file_rename");
    expect(h.logged.at(-1)).toBe("RodiVudivu: Failed - ExifTool error for /r/b.jpg: bad");
  });

  it("after a failed rename follows the renamed files and drops vanished ones", async () => {
    // a.jpg was renamed, b.jpg failed and stays, c.jpg is gone altogether.
    const h = host(new Set(["/r/001.jpg", "/r/b.jpg"]), {
      apply_file_rename: () => {
        throw "Destination file already exists: /r/002.jpg";
      },
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const outcome = await applyRename(h.platform, h.log, request(), false);
    expect(outcome).toEqual({
      ok: false,
      message: "Failed to rename files: Destination file already exists: /r/002.jpg\n\n1 of 3 files were renamed.",
      photos: ["/r/001.jpg", "/r/b.jpg"],
    });
    expect(error).toHaveBeenCalledWith("Failed to apply rename:", "Destination file already exists: /r/002.jpg");
    error.mockRestore();
  });
});
