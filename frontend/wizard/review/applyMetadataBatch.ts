// The end of the main road: every photo of the roll gets its target, camera-raw photos become
// DNG files there, the others are copied there when the targets are new files, and each
// target gets its tags. Strictly one command at a time, each answer awaited before the next.
import type { Platform } from "../../bridge/platform";
import { errorText } from "../../bridge/platform";
import type { DebugLogClient } from "../../lib/debugLogClient";
import { namesAndMore } from "../../lib/nameList";
import { fileNameOf, splitPath } from "../../lib/paths";
import { plural, pluralWord } from "../../lib/plural";
import { isProprietaryRaw } from "../../lib/rawFormats";
import { exifDateForPhoto } from "../../lib/rollTags/photoDate";
import { buildPhotoMetadata, type StockTypeLabel } from "../../lib/rollTags/photoMetadata";
import type { Roll } from "../../lib/rollTags/roll";
import { preflight, problemsText } from "./batchChecks";
import { withNoteAfterCause } from "./batchErrorText";
import {
  batchTargets,
  blankTargetProblem,
  destinationCase,
  isOwnTarget,
  targetConflict,
} from "../../lib/rollTags/targets";

export interface FailedWrite {
  target: string;
  error: string;
}

export interface BatchState {
  isProcessing: boolean;
  /** 0 to 100. */
  progress: number;
  progressMessage: string;
  /** The text of the failure that ended the last batch. */
  batchError: string | null;
  isComplete: boolean;
  /** The targets written by the last successful batch. */
  processedFiles: string[];
  /** Targets the multiple-lens mode could not write; the batch went on past them. */
  failedWrites: FailedWrite[];
}

export const IDLE_BATCH: Readonly<BatchState> = {
  isProcessing: false,
  progress: 0,
  progressMessage: "",
  batchError: null,
  isComplete: false,
  processedFiles: [],
  failedWrites: [],
};

export interface BatchDeps {
  invoke: Platform["invoke"];
  log: Pick<DebugLogClient, "logInfo" | "logError">;
  /** The stock-type labels of the film configuration; the batch starts once they are there. */
  stockTypeLabel: Promise<StockTypeLabel>;
  /** Started after a successful batch and not awaited. */
  recordUsage: () => void;
  /** Asked before files that are not the roll's own photos are replaced; false ends the batch
   * with nothing written. */
  confirmReplace: (existing: readonly string[]) => Promise<boolean>;
  now?: () => Date;
  out?: { error(...args: unknown[]): void };
}

const COMPONENT = "ReviewStep";

/** A failure that ends the batch, with the text the user is shown. */
class BatchFailure extends Error {}

const namesText = (paths: readonly string[]) => namesAndMore(paths.map(fileNameOf));

/** What a batch that stopped part-way leaves: the photos written, in which folders, the
 * untagged files it made that were removed or could not be, and the files that were there
 * before and were to be replaced, which are as they were. */
export function stoppedText(
  total: number,
  written: readonly string[],
  removed: readonly string[],
  kept: readonly string[],
  spared: readonly string[] = [],
): string {
  const k = written.length;
  const folders = [...new Set(written.map((path) => splitPath(path).directory || (path.startsWith("/") ? "/" : ".")))];
  const lines = [
    k === 0
      ? "No photo was written."
      : `${k} of ${plural(total, "photo", "photos")} ${pluralWord(k, "was", "were")} written, in ` +
        `${folders.join(", ")}: ${namesText(written)}.`,
  ];
  const files = (n: number) => pluralWord(n, "file", "files");
  if (removed.length > 0) {
    lines.push(
      `The ${removed.length} untagged ${files(removed.length)} made before the stop ` +
        `${pluralWord(removed.length, "was", "were")} removed.`,
    );
  }
  if (kept.length > 0) {
    lines.push(`${kept.length} untagged ${files(kept.length)} could not be removed: ${namesText(kept)}.`);
  }
  if (spared.length > 0) {
    const was = pluralWord(spared.length, "was", "were");
    lines.push(
      `The ${spared.length} existing ${files(spared.length)} that ${was} to be replaced ` +
        `${was} kept as ${pluralWord(spared.length, "it was", "they were")}: ${namesText(spared)}.`,
    );
  }
  return lines.join("\n");
}

export async function applyMetadataBatch(
  roll: Roll,
  deps: BatchDeps,
  update: (change: Partial<BatchState>) => void,
): Promise<void> {
  const now = deps.now ?? (() => new Date());
  const out = deps.out ?? console;
  // The debug log never stops a batch.
  const info = async (message: string) => {
    try {
      await deps.log.logInfo(COMPONENT, message);
    } catch {
      /* already reported by the log client */
    }
  };
  const error = async (message: string) => {
    try {
      await deps.log.logError(COMPONENT, message);
    } catch {
      /* already reported by the log client */
    }
  };

  update({ isProcessing: true, batchError: null, progress: 0, failedWrites: [] });
  // The new files this batch made (DNG files and copies) and the targets it tagged, so that a
  // stop part-way takes back the untagged files instead of leaving copies that look done.
  const made: string[] = [];
  const tagged: string[] = [];
  // A file already at a target stays until its tagged replacement is whole: no copy or DNG
  // is put there beforehand. Its tags are written into a new file made from the photo, or
  // from a DNG that the back end converts, in the photo's turn, into a staged file of its own
  // (one at a time: a roll tagged again would otherwise stage every DNG at once).
  let existing = new Set<string>();
  const sources = new Map<number, string>();
  let started = false;
  let total = 0;
  try {
    const stockTypeLabel = await deps.stockTypeLabel.catch((): StockTypeLabel => () => null);

    const { photos } = roll;
    const targets = batchTargets(roll, now());
    // Everything that can be seen beforehand is seen before the first write, so a roll is
    // never left half-written by a photo that was gone or locked all along.
    const blank = blankTargetProblem(photos, targets);
    if (blank) throw new BatchFailure(`Error: ${blank}`);
    update({ progressMessage: "Checking photos..." });
    const checked = await preflight(
      deps.invoke,
      photos,
      targets,
      (i) => !isProprietaryRaw(photos[i]) && isOwnTarget(photos[i], targets[i]),
    );
    if (checked.problems.length > 0) throw new BatchFailure(`Error: ${problemsText(checked.problems)}`);
    const conflict = targetConflict(photos, targets, checked.keys);
    if (conflict) throw new BatchFailure(`Error: ${conflict}`);
    if (checked.existing.length > 0 && !(await deps.confirmReplace(checked.existing))) {
      await info(`Cancelled before writing: ${checked.existing.length} existing files kept`);
      update({ progressMessage: "" });
      return;
    }
    started = true;
    existing = new Set(checked.existing);
    total = targets.length;
    const where = destinationCase(roll.destinationSettings);
    const multiple = roll.lensData?.mode === "multiple";

    // Converts photo i to its target, or with `keep` to a staged DNG whose path it answers
    // (the target itself when no file was there after all, a new file then).
    const convert = async (i: number, keep: boolean): Promise<string> => {
      let dng: string;
      try {
        const args = { inputPath: photos[i], outputPath: targets[i] };
        dng = await deps.invoke("convert_to_dng", keep ? { ...args, keepExisting: true } : args);
      } catch (failure) {
        error(`Failed to convert ${photos[i]}: ${errorText(failure)}`);
        throw new BatchFailure(`Error: Failed to convert ${fileNameOf(photos[i])} to DNG: ${errorText(failure)}`);
      }
      if (dng === targets[i]) made.push(targets[i]);
      const to = dng === targets[i] ? "" : "a staged file for ";
      info(`Converted ${fileNameOf(photos[i])} → ${to}${fileNameOf(targets[i])}`);
      return dng;
    };
    const raw = photos.flatMap((photo, i) => (isProprietaryRaw(photo) ? [i] : []));
    const convertedLater = new Set(raw.filter((i) => existing.has(targets[i])));
    const convertedNow = raw.filter((i) => !convertedLater.has(i));
    for (const i of convertedLater) {
      info(`Kept ${fileNameOf(targets[i])} until the tagged DNG of ${fileNameOf(photos[i])} is whole`);
    }
    const converted = convertedNow.length > 0;
    if (converted) {
      const n = convertedNow.length;
      update({ progressMessage: `Converting ${plural(n, "RAW file", "RAW files")} to DNG...` });
      info(`Converting ${n} RAW files to DNG directly to final locations`);
      for (const i of convertedNow) await convert(i, false);
      info(`DNG conversion complete. ${n} files converted to final locations.`);
      update({ progress: 20 });
    }

    const copied = where !== "in_place";
    if (copied) {
      update({
        progressMessage:
          where === "copy_to_folder" ? "Copying files to destination..." : "Creating copies to preserve originals...",
      });
      for (let i = 0; i < photos.length; i++) {
        // A photo that is its own target is tagged where it is.
        if (isProprietaryRaw(photos[i]) || checked.keys.photos[i] === checked.keys.targets[i]) continue;
        if (existing.has(targets[i])) {
          sources.set(i, photos[i]);
          info(`Kept ${fileNameOf(targets[i])} until the tagged copy of ${fileNameOf(photos[i])} is whole`);
          continue;
        }
        try {
          await deps.invoke("copy_file", { source: photos[i], destination: targets[i] });
          made.push(targets[i]);
        } catch (failure) {
          throw new BatchFailure(`Error: Failed to copy ${fileNameOf(photos[i])}: ${errorText(failure)}`);
        }
        info(`Copied ${fileNameOf(photos[i])} → ${fileNameOf(targets[i])}`);
      }
      update({ progress: converted ? 40 : 30 });
    }

    const base = converted && copied ? 40 : copied ? 30 : converted ? 20 : 0;
    const failedWrites: FailedWrite[] = [];
    const n = targets.length;
    for (let i = 0; i < n; i++) {
      const target = targets[i];
      update({ progressMessage: fileNameOf(target), progress: base + ((i + 1) / n) * 60 });
      const dateMode = roll.destinationSettings.dateValue;
      info(`${multiple ? "" : "BATCH: "}Processing photo [${i}]: ${fileNameOf(target)}, Date mode: ${dateMode}`);
      const { date, lines } = exifDateForPhoto(roll, i, now());
      for (const line of lines) void (line.level === "info" ? info(line.text) : error(line.text));
      const metadata = buildPhotoMetadata(roll, i, date, stockTypeLabel);
      let source = sources.get(i);
      let staged: string | null = null;
      if (convertedLater.has(i)) {
        const dng = await convert(i, true);
        if (dng !== target) source = staged = dng;
      }
      try {
        await deps.invoke(
          "write_metadata",
          source === undefined
            ? { photoPaths: [target], metadata }
            : { photoPaths: [target], metadata, sourcePaths: [source] },
        );
        tagged.push(target);
      } catch (failure) {
        const text = errorText(failure);
        if (!multiple) {
          error(`Failed to write metadata to ${target}: ${text}`);
          throw new BatchFailure(text);
        }
        error(`Failed to write metadata for ${target}: ${text}`);
        failedWrites.push({ target, error: text });
      } finally {
        // The staged DNG lies in the program's own folder, which a later start tidies.
        if (staged !== null) {
          await deps.invoke("delete_file", { path: staged }).catch((cause: unknown) => {
            error(`Failed to remove staged ${staged}: ${errorText(cause)}`);
          });
        }
      }
    }
    if (!multiple) info(`Successfully wrote metadata to ${n} photos`);

    const failed = new Set(failedWrites.map((f) => f.target));
    update({
      progress: 100,
      processedFiles: targets.filter((target) => !failed.has(target)),
      failedWrites,
      isComplete: true,
    });
    try {
      deps.recordUsage();
    } catch (failure) {
      out.error("Failed to record preset usage:", errorText(failure));
    }
  } catch (failure) {
    let text = failure instanceof BatchFailure ? failure.message : errorText(failure);
    if (started) {
      const done = new Set(tagged);
      const removed: string[] = [];
      const kept: string[] = [];
      for (const file of made.filter((path) => !done.has(path))) {
        try {
          await deps.invoke("delete_file", { path: file });
          removed.push(file);
          info(`Removed untagged ${fileNameOf(file)}`);
        } catch (cause) {
          kept.push(file);
          error(`Failed to remove untagged ${file}: ${errorText(cause)}`);
        }
      }
      const spared = [...existing].filter((path) => !done.has(path));
      text = withNoteAfterCause(text, stoppedText(total, tagged, removed, kept, spared));
    }
    out.error("Failed to apply metadata:", text);
    update({ batchError: text });
  } finally {
    update({ isProcessing: false });
  }
}
