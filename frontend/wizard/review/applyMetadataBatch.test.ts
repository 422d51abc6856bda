import { describe, expect, it, vi } from "vitest";
import { createPlatform } from "../../bridge/platform";
import { RECORD_KEYS, type PhotoMetadata } from "../../bridge/records";
import { createDebugLogClient } from "../../lib/debugLogClient";
import { createFakeHost, type FakeHandler } from "../../testing/fakeHost";
import type { DestinationSettings, LensData } from "../../models/records";
import { applyMetadataBatch, IDLE_BATCH, type BatchState } from "./applyMetadataBatch";
import type { StockTypeLabel } from "../../lib/rollTags/photoMetadata";
import { counterOnly, roll, singleLens, stripLens, type RollChanges } from "../../lib/rollTags/testRoll";

const LOG_COMMANDS = ["debug_log_info", "debug_log_error"];
/** The reading commands of the checks before the batch; kept out of `calls`. */
const CHECK_COMMANDS = ["get_file_stats", "file_exists"];

/** What the fake disk holds at a path besides the roll's photos, which are always there. */
interface DiskEntry {
  is_file?: boolean;
  writable?: boolean;
  resolved_path?: string;
  is_image?: boolean;
  /** Gone: the path was chosen and then deleted. */
  missing?: boolean;
}

interface Run {
  /** The photo commands in the order sent, with their arguments. */
  calls: [string, Record<string, unknown>][];
  /** How many check commands were sent after the first write: none may be. */
  checksAfterFirstWrite: number;
  /** The files the batch asked to replace, each time it asked. */
  asked: string[][];
  /** The debug-log texts in the order sent. */
  logs: string[];
  states: BatchState[];
  progress: number[];
  final: BatchState;
  recordUsage: ReturnType<typeof vi.fn>;
  consoleErrors: unknown[][];
  /** The most commands that change a file in flight at once: one. */
  maxInFlight: number;
}

interface Options {
  handlers?: Record<string, FakeHandler>;
  stockTypeLabel?: Promise<StockTypeLabel>;
  now?: () => Date;
  disk?: Record<string, DiskEntry>;
  /** The answer to the question before existing files are replaced. */
  replace?: boolean;
}

function start(changes: RollChanges, options: Options = {}) {
  const host = createFakeHost();
  let inFlight = 0;
  let maxInFlight = 0;
  // The checks before the first write go out together; every command that changes a file waits
  // for the one before it: those alone are counted in flight.
  const slow =
    (handler: FakeHandler, counted: boolean): FakeHandler =>
    async (args) => {
      if (counted) inFlight++;
      maxInFlight = Math.max(maxInFlight, inFlight);
      await new Promise((r) => setTimeout(r, 1));
      try {
        return await handler(args);
      } finally {
        if (counted) inFlight--;
      }
    };
  const rolled = roll(changes);
  const disk: Record<string, DiskEntry> = {
    ...Object.fromEntries(rolled.photos.map((photo) => [photo, {}])),
    ...options.disk,
  };
  const entry = (path: string) => {
    const found = disk[path];
    return found && !found.missing ? found : null;
  };
  const asked: string[][] = [];
  const defaults: Record<string, FakeHandler> = {
    get_file_stats: (args) => {
      const path = String(args.path);
      const found = entry(path);
      if (!found) throw `File not found: ${path}`;
      return {
        created: "2025-10-17T10:00:00+00:00",
        modified: "2025-10-17T10:00:00+00:00",
        is_file: found.is_file ?? true,
        writable: found.writable ?? true,
        resolved_path: found.resolved_path ?? path,
        is_image: found.is_image ?? found.is_file ?? true,
      };
    },
    file_exists: (args) => entry(String(args.path)) !== null,
    convert_to_dng: (args) => args.outputPath,
    copy_file: () => null,
    delete_file: () => null,
    write_metadata: () => 1,
    debug_log_info: () => null,
    debug_log_error: () => null,
  };
  // The batch's own commands are answered a moment later; its debug lines at once.
  for (const [cmd, handler] of Object.entries({ ...defaults, ...options.handlers })) {
    host.handle(cmd, LOG_COMMANDS.includes(cmd) ? handler : slow(handler, !CHECK_COMMANDS.includes(cmd)));
  }
  const platform = createPlatform(host.transport);
  const quiet = { log: () => {}, warn: () => {}, error: () => {} };
  const consoleErrors: unknown[][] = [];
  const recordUsage = vi.fn();
  let state: BatchState = { ...IDLE_BATCH };
  const states: BatchState[] = [];
  const done = applyMetadataBatch(
    rolled,
    {
      invoke: platform.invoke,
      log: createDebugLogClient(platform, quiet),
      stockTypeLabel: options.stockTypeLabel ?? Promise.resolve((value: string) => `Label of ${value}`),
      recordUsage,
      confirmReplace: async (existing) => {
        asked.push([...existing]);
        return options.replace ?? false;
      },
      now: options.now ?? (() => new Date(2025, 9, 17, 12, 0, 0)),
      out: { error: (...args: unknown[]) => consoleErrors.push(args) },
    },
    (change) => {
      state = { ...state, ...change };
      states.push(state);
    },
  );
  const result = async (): Promise<Run> => {
    await done;
    const invokes = host.sent.flatMap((m) => (m.kind === "invoke" ? [m] : []));
    const progress = states.map((s) => s.progress).filter((p, i, all) => i === 0 || p !== all[i - 1]);
    const firstWrite = invokes.findIndex((m) => ["convert_to_dng", "copy_file", "write_metadata"].includes(m.cmd));
    const quietCommands = [...LOG_COMMANDS, ...CHECK_COMMANDS];
    return {
      calls: invokes.filter((m) => !quietCommands.includes(m.cmd)).map((m) => [m.cmd, m.args]),
      checksAfterFirstWrite:
        firstWrite < 0 ? 0 : invokes.slice(firstWrite).filter((m) => CHECK_COMMANDS.includes(m.cmd)).length,
      asked,
      logs: invokes.filter((m) => LOG_COMMANDS.includes(m.cmd)).map((m) => String(m.args.info ?? m.args.error)),
      states,
      progress,
      final: state,
      recordUsage,
      consoleErrors,
      maxInFlight,
    };
  };
  return { host, result };
}

const run = (changes: RollChanges, options?: Options) => start(changes, options).result();
/** A command handler that fails with `text`. */
const throwing =
  (text: string): FakeHandler =>
  () => {
    throw text;
  };
/** The lens data of a roll shot with `lens` alone. */
const singleLensData = (lens: LensData["singleLens"]): LensData => ({
  mode: "single",
  singleLens: lens,
  availableLenses: [],
  lensAssignments: {},
});

const dates = (calls: Run["calls"]) =>
  calls
    .filter(([cmd]) => cmd === "write_metadata")
    .map(([, args]) => (args.metadata as PhotoMetadata).date_time_original);
const written = (calls: Run["calls"]) =>
  calls.filter(([cmd]) => cmd === "write_metadata").map(([, args]) => args.photoPaths);
const metadataOf = (calls: Run["calls"], i: number) =>
  calls.filter(([cmd]) => cmd === "write_metadata")[i][1].metadata as PhotoMetadata;
const beside: Partial<DestinationSettings> = { filenamePattern: counterOnly, useExistingFilenames: false };
const toFolder: Partial<DestinationSettings> = { destinationType: "copy", destinationPath: "/out" };

describe("the command sequence", () => {
  it.each<[string, RollChanges, [string, unknown][], number[]]>([
    [
      "three JPEGs tagged where they are",
      {},
      [
        ["write_metadata", ["/roll/a.jpg"]],
        ["write_metadata", ["/roll/b.jpg"]],
        ["write_metadata", ["/roll/c.jpg"]],
      ],
      [0, 20, 40, 60, 100],
    ],
    [
      "copies beside the photos under the builder's pattern",
      { photos: ["/r1/a.jpg", "/r2/b.JPG", "/r2/c.tif"], settings: beside },
      [
        ["copy_file", { source: "/r1/a.jpg", destination: "/r1/001.jpg" }],
        ["copy_file", { source: "/r2/b.JPG", destination: "/r2/002.JPG" }],
        ["copy_file", { source: "/r2/c.tif", destination: "/r2/003.tif" }],
        ["write_metadata", ["/r1/001.jpg"]],
        ["write_metadata", ["/r2/002.JPG"]],
        ["write_metadata", ["/r2/003.tif"]],
      ],
      [0, 30, 50, 70, 90, 100],
    ],
    [
      "a camera-raw photo in place",
      { photos: ["/r/IMG_1.CR2"] },
      [
        ["convert_to_dng", { inputPath: "/r/IMG_1.CR2", outputPath: "/r/IMG_1.dng" }],
        ["write_metadata", ["/r/IMG_1.dng"]],
      ],
      [0, 20, 80, 100],
    ],
    [
      "a camera-raw photo and a JPEG copied to a folder",
      { photos: ["/r/IMG_1.CR2", "/r/IMG_2.jpg"], settings: toFolder },
      [
        ["convert_to_dng", { inputPath: "/r/IMG_1.CR2", outputPath: "/out/IMG_1.dng" }],
        ["copy_file", { source: "/r/IMG_2.jpg", destination: "/out/IMG_2.jpg" }],
        ["write_metadata", ["/out/IMG_1.dng"]],
        ["write_metadata", ["/out/IMG_2.jpg"]],
      ],
      [0, 20, 40, 70, 100],
    ],
    [
      "only camera-raw photos copied: the copy step still counts",
      { photos: ["/r/a.NEF"], settings: toFolder },
      [
        ["convert_to_dng", { inputPath: "/r/a.NEF", outputPath: "/out/a.dng" }],
        ["write_metadata", ["/out/a.dng"]],
      ],
      [0, 20, 40, 100],
    ],
    [
      "a DNG in place is not converted",
      { photos: ["/r/scan.DNG"] },
      [["write_metadata", ["/r/scan.DNG"]]],
      [0, 60, 100],
    ],
    [
      "a DNG copied to a folder",
      { photos: ["/r/scan.DNG"], settings: toFolder },
      [
        ["copy_file", { source: "/r/scan.DNG", destination: "/out/scan.DNG" }],
        ["write_metadata", ["/out/scan.DNG"]],
      ],
      [0, 30, 90, 100],
    ],
    [
      "the photos' own folder as destination: tagged where they are, no copy",
      { photos: ["/out/a.jpg", "/r/b.jpg"], settings: toFolder },
      [
        ["copy_file", { source: "/r/b.jpg", destination: "/out/b.jpg" }],
        ["write_metadata", ["/out/a.jpg"]],
        ["write_metadata", ["/out/b.jpg"]],
      ],
      [0, 30, 60, 90, 100],
    ],
  ])("%s", async (_what, changes, expected, progress) => {
    const result = await run(changes);
    expect(result.calls.map(([cmd, args]) => [cmd, cmd === "write_metadata" ? args.photoPaths : args])).toEqual(
      expected,
    );
    expect(result.progress).toEqual(progress);
    expect(result.maxInFlight).toBe(1);
    expect(result.final).toMatchObject({ isProcessing: false, isComplete: true, batchError: null, progress: 100 });
    expect(result.final.processedFiles).toEqual(written(result.calls).flat());
    expect(result.recordUsage).toHaveBeenCalledTimes(1);
  });
});

describe("refused targets: nothing is sent", () => {
  it.each<[string, RollChanges, string]>([
    [
      "two photos of one name into one folder",
      { photos: ["/r1/a.jpg", "/r2/a.jpg"], settings: toFolder },
      "Error: Two photos would be written to the same file /out/a.jpg: /r1/a.jpg and /r2/a.jpg",
    ],
    [
      "a counter name that is another photo",
      { photos: ["/r/002.jpg", "/r/x.jpg"], settings: beside },
      "Error: The file written for /r/x.jpg would replace /r/002.jpg, another photo of this roll",
    ],
    [
      "two raw photos becoming one DNG",
      { photos: ["/r/a.CR2", "/r/a.NEF"] },
      "Error: Two photos would be written to the same file /r/a.dng: /r/a.CR2 and /r/a.NEF",
    ],
  ])("%s", async (_what, changes, error) => {
    const result = await run(changes);
    expect(result.calls).toEqual([]);
    expect(result.final).toMatchObject({ isProcessing: false, isComplete: false, batchError: error });
    expect(result.recordUsage).not.toHaveBeenCalled();
  });
});

describe("checked on disk before anything is written", () => {
  it.each<[string, RollChanges, Record<string, DiskEntry>, string]>([
    [
      "a photo deleted after it was chosen, among good ones",
      { photos: ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg"], settings: beside },
      { "/r/b.jpg": { missing: true } },
      "Error: Nothing was written: 1 photo cannot be tagged.\n/r/b.jpg: not found (moved or deleted after it was chosen)",
    ],
    [
      "every photo that fails is named, each with its reason",
      { photos: ["/r/a.jpg", "/r/folder.jpg", "/r/c.jpg"] },
      { "/r/a.jpg": { writable: false }, "/r/folder.jpg": { is_file: false } },
      "Error: Nothing was written: 2 photos cannot be tagged.\n" +
        "/r/a.jpg: read-only, so it cannot be tagged where it is\n/r/folder.jpg: not a file",
    ],
    [
      "a text file with a photo's name among scans",
      { photos: ["/r/a.jpg", "/r/fake.jpg", "/r/b.jpg"], settings: beside },
      { "/r/fake.jpg": { is_image: false } },
      "Error: Nothing was written: 1 photo cannot be tagged.\n" +
        "/r/fake.jpg: not an image that can be tagged (JPEG, TIFF, PNG, HEIC or camera raw)",
    ],
    [
      "a missing camera-raw photo",
      { photos: ["/r/a.NEF"] },
      { "/r/a.NEF": { missing: true } },
      "Error: Nothing was written: 1 photo cannot be tagged.\n/r/a.NEF: not found (moved or deleted after it was chosen)",
    ],
  ])("%s", async (_what, changes, disk, error) => {
    const result = await run(changes, { disk });
    expect(result.calls).toEqual([]);
    expect(result.final).toMatchObject({ isProcessing: false, isComplete: false, batchError: error });
  });

  it("copies a read-only photo, since only its copy is written", async () => {
    const result = await run({ photos: ["/r/a.jpg"], settings: beside }, { disk: { "/r/a.jpg": { writable: false } } });
    expect(written(result.calls)).toEqual([["/r/001.jpg"]]);
    expect(result.final.isComplete).toBe(true);
  });

  it("asks before an unrelated file is replaced, and writes nothing when the answer is no", async () => {
    const changes = { photos: ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg"], settings: beside };
    const disk = { "/r/001.jpg": {}, "/r/003.jpg": {} };
    const refused = await run(changes, { disk, replace: false });
    expect(refused.asked).toEqual([["/r/001.jpg", "/r/003.jpg"]]);
    expect(refused.calls).toEqual([]);
    expect(refused.final).toMatchObject({ isProcessing: false, isComplete: false, batchError: null });

    // The files there are replaced only by their whole tagged copies: no copy is put there
    // first, the tags are written into a new file made from the photo.
    const replaced = await run(changes, { disk, replace: true });
    expect(replaced.calls).toEqual([
      ["copy_file", { source: "/r/b.jpg", destination: "/r/002.jpg" }],
      ["write_metadata", expect.objectContaining({ photoPaths: ["/r/001.jpg"], sourcePaths: ["/r/a.jpg"] })],
      ["write_metadata", { photoPaths: ["/r/002.jpg"], metadata: expect.anything() }],
      ["write_metadata", expect.objectContaining({ photoPaths: ["/r/003.jpg"], sourcePaths: ["/r/c.jpg"] })],
    ]);
    expect(replaced.checksAfterFirstWrite).toBe(0);
    expect(replaced.final.isComplete).toBe(true);
  });

  it("converts over an existing DNG in its turn into a staged file, tags the DNG from it and removes it", async () => {
    const stagedDng = "/data/GrainLedger/.IMG_1.dng.grainledger-7-0123456789abcdef.tmp";
    const convert: FakeHandler = (args) => (args.keepExisting ? stagedDng : args.outputPath);
    const changes = { photos: ["/r/IMG_1.CR2", "/r/IMG_2.NEF"] };
    const result = await run(changes, {
      disk: { "/r/IMG_1.dng": {} },
      replace: true,
      handlers: { convert_to_dng: convert },
    });
    expect(result.asked).toEqual([["/r/IMG_1.dng"]]);
    expect(result.calls).toEqual([
      ["convert_to_dng", { inputPath: "/r/IMG_2.NEF", outputPath: "/r/IMG_2.dng" }],
      ["convert_to_dng", { inputPath: "/r/IMG_1.CR2", outputPath: "/r/IMG_1.dng", keepExisting: true }],
      ["write_metadata", expect.objectContaining({ photoPaths: ["/r/IMG_1.dng"], sourcePaths: [stagedDng] })],
      ["delete_file", { path: stagedDng }],
      ["write_metadata", { photoPaths: ["/r/IMG_2.dng"], metadata: expect.anything() }],
    ]);
    expect(result.progress).toEqual([0, 20, 50, 80, 100]);
    expect(result.final.isComplete).toBe(true);
  });

  it.each<[string, RollChanges, Record<string, DiskEntry>]>([
    ["photos tagged where they are", {}, {}],
    [
      "a target that is its photo by another spelling",
      { photos: ["/r/a.jpg"], settings: { destinationType: "copy", destinationPath: "/r/./" } },
      {},
    ],
  ])("asks nothing for %s", async (_what, changes, disk) => {
    const result = await run(changes, { disk });
    expect(result.asked).toEqual([]);
    expect(result.final.isComplete).toBe(true);
  });

  it("sees through a linked folder: a photo reached by its link is tagged where it is", async () => {
    const result = await run(
      { photos: ["/r/a.jpg"], settings: { destinationType: "copy", destinationPath: "/link" } },
      { disk: { "/link": { is_file: false, resolved_path: "/r" }, "/link/a.jpg": { resolved_path: "/r/a.jpg" } } },
    );
    expect(result.asked).toEqual([]);
    expect(result.calls.map(([cmd]) => cmd)).toEqual(["write_metadata"]);
    expect(result.final.isComplete).toBe(true);
  });

  it("refuses two DNG files that are one file through a linked folder", async () => {
    const result = await run(
      { photos: ["/r/a.CR2", "/l/a.NEF"] },
      { disk: { "/r": { is_file: false }, "/l": { is_file: false, resolved_path: "/r" } } },
    );
    expect(result.calls).toEqual([]);
    expect(result.final.batchError).toBe(
      "Error: Two photos would be written to the same file /l/a.dng: /r/a.CR2 and /l/a.NEF",
    );
  });
});

describe("failures", () => {
  it("a failing conversion stops the batch before any copy", async () => {
    const result = await run(
      { photos: ["/r/a.CR2", "/r/b.jpg"], settings: toFolder },
      { handlers: { convert_to_dng: throwing("DNG conversion failed: bad data") } },
    );
    expect(result.calls.map(([cmd]) => cmd)).toEqual(["convert_to_dng"]);
    expect(result.final.batchError).toBe(
      "Error: Failed to convert a.CR2 to DNG: DNG conversion failed: bad data\nNo photo was written.",
    );
    expect(result.logs).toContain("ReviewStep: Failed to convert /r/a.CR2: DNG conversion failed: bad data");
    expect(result.consoleErrors).toEqual([["Failed to apply metadata:", result.final.batchError]]);
    expect(result.recordUsage).not.toHaveBeenCalled();
  });

  it("a failing copy stops the batch before any tag", async () => {
    const result = await run(
      { settings: toFolder },
      {
        handlers: {
          copy_file: (args) => {
            if (args.source === "/roll/b.jpg") throw "Failed to copy file: disk full";
          },
        },
      },
    );
    // The copy made before the failure is taken back: nothing untagged is left behind.
    expect(result.calls).toEqual([
      ["copy_file", { source: "/roll/a.jpg", destination: "/out/a.jpg" }],
      ["copy_file", { source: "/roll/b.jpg", destination: "/out/b.jpg" }],
      ["delete_file", { path: "/out/a.jpg" }],
    ]);
    expect(result.final.batchError).toBe(
      "Error: Failed to copy b.jpg: Failed to copy file: disk full\n" +
        "No photo was written.\nThe 1 untagged file made before the stop was removed.",
    );
  });

  const failSecond: FakeHandler = (args) => {
    const [path] = args.photoPaths as string[];
    if (path.includes("/b.")) throw `ExifTool error for ${path}: Error: not a valid JPEG\n`;
    return 1;
  };
  const five = ["/r/a.jpg", "/r/b.jpg", "/r/c.jpg", "/r/d.jpg", "/r/e.jpg"];

  it("a failing write stops a single-lens batch with the back end's own text", async () => {
    const lensData = singleLensData(singleLens({ name: "L" }));
    const result = await run({ photos: five, lensData }, { handlers: { write_metadata: failSecond } });
    expect(written(result.calls)).toEqual([["/r/a.jpg"], ["/r/b.jpg"]]);
    expect(result.final).toMatchObject({
      isComplete: false,
      isProcessing: false,
      batchError: "ExifTool error for /r/b.jpg: Error: not a valid JPEG\n1 of 5 photos was written, in /r: a.jpg.",
    });
    expect(result.logs).toContain(
      "ReviewStep: Failed to write metadata to /r/b.jpg: ExifTool error for /r/b.jpg: Error: not a valid JPEG\n",
    );
    expect(result.logs.some((line) => line.includes("Successfully wrote"))).toBe(false);
  });

  it.each<[string, FakeHandler, string]>([
    [
      "every removal succeeds",
      () => null,
      "ExifTool error for /r/002.jpg: Error: not a valid JPEG\n" +
        "1 of 5 photos was written, in /r: 001.jpg.\nThe 4 untagged files made before the stop were removed.",
    ],
    [
      "one removal fails",
      (args) => {
        if (args.path === "/r/004.jpg") throw "Failed to delete file: Permission denied (os error 13)";
        return null;
      },
      "ExifTool error for /r/002.jpg: Error: not a valid JPEG\n" +
        "1 of 5 photos was written, in /r: 001.jpg.\nThe 3 untagged files made before the stop were removed.\n" +
        "1 untagged file could not be removed: 004.jpg.",
    ],
  ])("a write that stops a roll of copies removes the untagged copies: %s", async (_what, deleteFile, error) => {
    const failOn2: FakeHandler = (args) => {
      const [path] = args.photoPaths as string[];
      if (path === "/r/002.jpg") throw `ExifTool error for ${path}: Error: not a valid JPEG\n`;
      return 1;
    };
    const result = await run(
      { photos: five, settings: beside },
      { handlers: { write_metadata: failOn2, delete_file: deleteFile } },
    );
    expect(result.calls.filter(([cmd]) => cmd === "delete_file").map(([, args]) => args.path)).toEqual([
      "/r/002.jpg",
      "/r/003.jpg",
      "/r/004.jpg",
      "/r/005.jpg",
    ]);
    expect(result.final).toMatchObject({ isComplete: false, batchError: error });
  });

  it.each<[string, RollChanges, Record<string, DiskEntry>, FakeHandler, [string, unknown][], string]>([
    [
      "copies beside the photos, 003.jpg there before",
      { photos: five, settings: beside },
      { "/r/003.jpg": {} },
      (args) => args.outputPath,
      [
        ["copy_file", { source: "/r/a.jpg", destination: "/r/001.jpg" }],
        ["copy_file", { source: "/r/b.jpg", destination: "/r/002.jpg" }],
        ["copy_file", { source: "/r/d.jpg", destination: "/r/004.jpg" }],
        ["copy_file", { source: "/r/e.jpg", destination: "/r/005.jpg" }],
        ["write_metadata", { photoPaths: ["/r/001.jpg"], metadata: expect.anything() }],
        ["write_metadata", { photoPaths: ["/r/002.jpg"], metadata: expect.anything() }],
        ["delete_file", { path: "/r/002.jpg" }],
        ["delete_file", { path: "/r/004.jpg" }],
        ["delete_file", { path: "/r/005.jpg" }],
      ],
      "ExifTool error for /r/002.jpg: Error: not a valid JPEG\n" +
        "1 of 5 photos was written, in /r: 001.jpg.\nThe 3 untagged files made before the stop were removed.\n" +
        "The 1 existing file that was to be replaced was kept as it was: 003.jpg.",
    ],
    [
      "DNG files, IMG_1.dng there before",
      { photos: ["/r/IMG_1.CR2", "/r/IMG_2.NEF"] },
      { "/r/IMG_1.dng": {} },
      (args) => (args.keepExisting ? "/data/staged.tmp" : args.outputPath),
      [
        ["convert_to_dng", { inputPath: "/r/IMG_2.NEF", outputPath: "/r/IMG_2.dng" }],
        ["convert_to_dng", { inputPath: "/r/IMG_1.CR2", outputPath: "/r/IMG_1.dng", keepExisting: true }],
        [
          "write_metadata",
          expect.objectContaining({ photoPaths: ["/r/IMG_1.dng"], sourcePaths: ["/data/staged.tmp"] }),
        ],
        ["delete_file", { path: "/data/staged.tmp" }],
        ["write_metadata", { photoPaths: ["/r/IMG_2.dng"], metadata: expect.anything() }],
        ["delete_file", { path: "/r/IMG_2.dng" }],
      ],
      "ExifTool error for /r/IMG_2.dng: Error: not a valid JPEG\n" +
        "1 of 2 photos was written, in /r: IMG_1.dng.\nThe 1 untagged file made before the stop was removed.",
    ],
    [
      "DNG files, IMG_2.dng there before",
      { photos: ["/r/IMG_1.CR2", "/r/IMG_2.NEF"] },
      { "/r/IMG_2.dng": {} },
      (args) => (args.keepExisting ? "/data/staged.tmp" : args.outputPath),
      [
        ["convert_to_dng", { inputPath: "/r/IMG_1.CR2", outputPath: "/r/IMG_1.dng" }],
        ["write_metadata", { photoPaths: ["/r/IMG_1.dng"], metadata: expect.anything() }],
        ["convert_to_dng", { inputPath: "/r/IMG_2.NEF", outputPath: "/r/IMG_2.dng", keepExisting: true }],
        [
          "write_metadata",
          expect.objectContaining({ photoPaths: ["/r/IMG_2.dng"], sourcePaths: ["/data/staged.tmp"] }),
        ],
        ["delete_file", { path: "/data/staged.tmp" }],
      ],
      "ExifTool error for /r/IMG_2.dng: Error: not a valid JPEG\n" +
        "1 of 2 photos was written, in /r: IMG_1.dng.\n" +
        "The 1 existing file that was to be replaced was kept as it was: IMG_2.dng.",
    ],
    [
      "DNG files, IMG_2.dng there before, its conversion failing",
      { photos: ["/r/IMG_1.CR2", "/r/IMG_2.NEF"] },
      { "/r/IMG_2.dng": {} },
      (args) => {
        if (args.keepExisting) throw "DNG conversion failed: bad data";
        return args.outputPath;
      },
      [
        ["convert_to_dng", { inputPath: "/r/IMG_1.CR2", outputPath: "/r/IMG_1.dng" }],
        ["write_metadata", { photoPaths: ["/r/IMG_1.dng"], metadata: expect.anything() }],
        ["convert_to_dng", { inputPath: "/r/IMG_2.NEF", outputPath: "/r/IMG_2.dng", keepExisting: true }],
      ],
      "Error: Failed to convert IMG_2.NEF to DNG: DNG conversion failed: bad data\n" +
        "1 of 2 photos was written, in /r: IMG_1.dng.\n" +
        "The 1 existing file that was to be replaced was kept as it was: IMG_2.dng.",
    ],
  ])(
    "a stop never takes back a file that was there before: %s",
    async (_what, changes, disk, convert, calls, error) => {
      const failOn2: FakeHandler = (args) => {
        const [path] = args.photoPaths as string[];
        if (path === "/r/002.jpg" || path === "/r/IMG_2.dng")
          throw `ExifTool error for ${path}: Error: not a valid JPEG\n`;
        return 1;
      };
      const result = await run(changes, {
        disk,
        replace: true,
        handlers: { write_metadata: failOn2, convert_to_dng: convert },
      });
      expect(result.calls).toEqual(calls);
      expect(result.final).toMatchObject({ isComplete: false, batchError: error });
    },
  );

  it("a failing write in the multiple-lens mode is counted out and the batch goes on", async () => {
    const lensData: LensData = { mode: "multiple", availableLenses: [], lensAssignments: {} };
    const result = await run({ photos: five, lensData }, { handlers: { write_metadata: failSecond } });
    expect(written(result.calls)).toEqual(five.map((p) => [p]));
    expect(result.final).toMatchObject({ isComplete: true, batchError: null });
    expect(result.final.processedFiles).toEqual(["/r/a.jpg", "/r/c.jpg", "/r/d.jpg", "/r/e.jpg"]);
    expect(result.final.failedWrites).toEqual([
      { target: "/r/b.jpg", error: "ExifTool error for /r/b.jpg: Error: not a valid JPEG\n" },
    ]);
    expect(result.logs.filter((line) => line.includes("Failed to write metadata for /r/b.jpg"))).toHaveLength(1);
    expect(result.recordUsage).toHaveBeenCalledTimes(1);
  });

  it("a failing log call never stops the batch", async () => {
    const result = await run(
      {},
      { handlers: { debug_log_info: throwing("poisoned lock: another task failed inside") } },
    );
    expect(written(result.calls)).toHaveLength(3);
    expect(result.final.isComplete).toBe(true);
  });
});

describe("dates", () => {
  it.each<[string, RollChanges, (string | null)[]]>([
    ["a custom date", {}, ["2025:10:17 00:00:00", "2025:10:17 00:00:01", "2025:10:17 00:00:02"]],
    [
      "per-frame dates follow the nearest earlier dated frame",
      {
        settings: { dateValue: "per_frame", frameDates: { "/roll/a.jpg": "2025-05-01", "/roll/c.jpg": "2025-05-03" } },
      },
      ["2025:05:01 00:00:00", "2025:05:01 00:00:01", "2025:05:03 00:00:02"],
    ],
    [
      "scan dates, one missing: that photo takes its turn's time",
      {
        scanDates: { "/roll/a.jpg": "2024-03-05", "/roll/c.jpg": "2024-03-06" },
        settings: { dateValue: "file_creation" },
      },
      ["2024:03:05 00:00:00", "2025:10:17 12:00:01", "2024:03:06 00:00:02"],
    ],
    ["a custom date that is no calendar day", { settings: { customDateValue: "2025-02-30" } }, [null, null, null]],
    [
      "an unknown mode falls back to now",
      { settings: { dateValue: "something" as DestinationSettings["dateValue"] } },
      ["2025:10:17 12:00:00", "2025:10:17 12:00:01", "2025:10:17 12:00:02"],
    ],
  ])("%s", async (_what, changes, expected) => {
    const result = await run(changes);
    expect(dates(result.calls)).toEqual(expected);
    expect(result.final.isComplete).toBe(true);
  });

  it("'Today' reads the clock at each photo's turn, across midnight", async () => {
    const turns = [
      new Date(2025, 9, 17, 23, 59, 58),
      new Date(2025, 9, 17, 23, 59, 58, 900),
      new Date(2025, 9, 18, 0, 0, 0, 100),
    ];
    let call = 0;
    // The first reading is the targets' moment, then one per photo.
    const now = () => (call === 0 ? (call++, turns[0]) : turns[call++ - 1]);
    const result = await run({ settings: { dateValue: "today" } }, { now });
    expect(dates(result.calls)).toEqual(["2025:10:17 23:59:58", "2025:10:17 23:59:59", "2025:10:18 00:00:02"]);
  });

  it("tells the debug log each photo's date, worded by lens mode", async () => {
    const single = await run({ photos: ["/roll/a.jpg"] });
    expect(single.logs).toEqual([
      "ReviewStep: BATCH: Processing photo [0]: a.jpg, Date mode: custom_date",
      "ReviewStep: BATCH [0] CUSTOM DATE MODE - customDateValue: 2025-10-17",
      "ReviewStep: BATCH [0] Parsed date: year=2025, month=10, day=17",
      `ReviewStep: BATCH [0] Base date: ${new Date(2025, 9, 17).toISOString()}`,
      `ReviewStep: BATCH [0] Date with offset (+0s): ${new Date(2025, 9, 17).toISOString()}`,
      "ReviewStep: BATCH [0] Final EXIF date string: 2025:10:17 00:00:00",
      "ReviewStep: Successfully wrote metadata to 1 photos",
    ]);
    const multiple = await run({
      photos: ["/roll/a.jpg", "/roll/b.jpg"],
      lensData: { mode: "multiple", availableLenses: [], lensAssignments: {} },
      settings: { dateValue: "today" },
    });
    expect(multiple.logs).toEqual([
      "ReviewStep: Processing photo [0]: a.jpg, Date mode: today",
      `ReviewStep: [0] Using TODAY: ${new Date(2025, 9, 17, 12).toISOString()}`,
      "ReviewStep: [0] Using TODAY fallback",
      "ReviewStep: [0] Fallback EXIF: 2025:10:17 12:00:00",
      "ReviewStep: Processing photo [1]: b.jpg, Date mode: today",
      `ReviewStep: [1] Using TODAY: ${new Date(2025, 9, 17, 12).toISOString()}`,
      "ReviewStep: [1] Using TODAY fallback",
      "ReviewStep: [1] Fallback EXIF: 2025:10:17 12:00:01",
    ]);
  });

  it("logs a date error and writes the photo without a date", async () => {
    const result = await run({ photos: ["/roll/a.jpg"], settings: { customDateValue: "2025-02-30" } });
    expect(result.logs).toContain("ReviewStep: BATCH [0] Date error: Invalid custom date: 2025-02-30");
  });
});

describe("the record of each photo", () => {
  const film = {
    manufacturer: "Kodak",
    film_name: "Portra 400",
    iso: "400",
    format: "35mm",
    film_stock_type: "Colour Negative (C-41)",
  };
  const camera = { manufacturer: "Nikon", model: "F3", serial: "1234", camera_type: "35mm", supported_frame_sizes: [] };

  it("writes the camera, the film, the lens and the label of the stock type", async () => {
    const lens = singleLens({
      name: "Helios 44-2",
      manufacturer: "KMZ",
      focalLength: "58",
      maxAperture: "2",
      lensSerial: "77",
    });
    const result = await run({
      photos: ["/roll/a.jpg"],
      filmData: film,
      cameraData: camera,
      lensData: singleLensData(lens),
    });
    // Every key of the record the program takes, in its order.
    expect(Object.keys(metadataOf(result.calls, 0))).toEqual(RECORD_KEYS.PhotoMetadata);
    expect(metadataOf(result.calls, 0)).toMatchObject({
      camera_make: "Nikon",
      camera_model: "F3",
      camera_serial: "1234",
      lens_name: "Helios 44-2 58mm ƒ/2",
      lens_manufacturer: "KMZ",
      lens_serial: "77",
      focal_length: "58",
      focal_length_35mm: "58",
      max_aperture: "2",
      film_manufacturer: "Kodak",
      film_name: "Portra 400",
      film_format: "35mm",
      film_iso: "400",
      film_stock_type: "Colour Negative (C-41)",
      film_stock_type_label: "Label of Colour Negative (C-41)",
      shutter_speed: null,
      flash_mode: null,
    });
  });

  it("writes no focal length for a zoom", async () => {
    const lens = singleLens({
      name: "Zoom-Nikkor",
      focalMin: "28",
      focalMax: "80",
      apertureMax: "3.5",
      apertureMin: "5.6",
    });
    const result = await run({
      photos: ["/roll/a.jpg"],
      cameraData: camera,
      lensData: singleLensData(lens),
    });
    expect(metadataOf(result.calls, 0)).toMatchObject({
      lens_name: "Zoom-Nikkor 28-80mm ƒ/3.5-5.6",
      focal_length: null,
      focal_length_35mm: null,
      max_aperture: "3.5",
    });
  });

  it("leaves the six lens fields empty for an unassigned frame and for no lens", async () => {
    const strip = stripLens({
      name: "Summicron",
      manufacturer: "Leica",
      focalMin: "50",
      apertureMax: "2",
      lensSerial: "9",
    });
    const result = await run({
      lensData: { mode: "multiple", availableLenses: [strip], lensAssignments: { "0": strip, "2": strip } },
    });
    const lensFields = (m: PhotoMetadata) => [
      m.lens_name,
      m.lens_manufacturer,
      m.lens_serial,
      m.focal_length,
      m.focal_length_35mm,
      m.max_aperture,
    ];
    expect(lensFields(metadataOf(result.calls, 0))).toEqual(["Summicron 50mm ƒ/2", "Leica", "9", "50", null, "2"]);
    expect(lensFields(metadataOf(result.calls, 1))).toEqual([null, null, null, null, null, null]);
    const none = await run({ photos: ["/roll/a.jpg"] });
    expect(lensFields(metadataOf(none.calls, 0))).toEqual([null, null, null, null, null, null]);
    expect(metadataOf(none.calls, 0).camera_make).toBeNull();
  });

  it("waits for the film configuration before anything is sent", async () => {
    let labels!: (label: StockTypeLabel) => void;
    const { host, result } = start(
      { photos: ["/roll/a.jpg"], filmData: film },
      { stockTypeLabel: new Promise((r) => (labels = r)) },
    );
    await new Promise((r) => setTimeout(r, 20));
    expect(host.calls()).toEqual([]);
    labels((value) => (value === "Colour Negative (C-41)" ? "C-41 colour negative" : null));
    const done = await result();
    expect(metadataOf(done.calls, 0).film_stock_type_label).toBe("C-41 colour negative");
  });

  it("sends no label for a stock type the configuration does not know", async () => {
    const result = await run(
      { photos: ["/roll/a.jpg"], filmData: film },
      { stockTypeLabel: Promise.resolve(() => null) },
    );
    expect(metadataOf(result.calls, 0)).toMatchObject({
      film_stock_type: "Colour Negative (C-41)",
      film_stock_type_label: null,
    });
  });
});
