// The tools view's rename: the names from the back end, the capture dates written first when
// asked, then the renames; after a failure, which files moved and where the rest are.
import { errorText, type Platform } from "../../bridge/platform";
import type { PatternItem, RenamePreview } from "../../bridge/records";
import { exifDateTime, startOfLocalDay } from "../../lib/dateHelpers";
import type { DebugLogClient } from "../../lib/debugLogClient";
import { EMPTY_PHOTO_METADATA } from "../../lib/emptyPhotoMetadata";
import type { DateValue } from "../../models/records";

export interface RenameRequest {
  photos: readonly string[];
  pattern: readonly PatternItem[];
  counterPadding: number;
  /** The custom format as typed when it is chosen, else the preset. */
  dateFormat: string;
  replaceDashes: boolean;
  dateValue: DateValue;
  customDateValue: string;
}

export function previewArgs(request: RenameRequest) {
  return {
    photoPaths: [...request.photos],
    pattern: request.pattern.map((item) => ({ ...item })),
    counterPadding: request.counterPadding,
    dateFormat: request.dateFormat,
    replaceDashes: request.replaceDashes,
    dateValue: request.dateValue,
    customDateValue: request.dateValue === "custom_date" ? request.customDateValue : null,
  };
}

/** The capture date of photo `index`: the base moment plus `index` seconds. The base is the
 * custom day's local midnight for a custom date, else the current moment. */
export function sequentialDate(dateValue: DateValue, customDateValue: string, index: number, now: Date): string {
  const day = dateValue === "custom_date" ? startOfLocalDay(customDateValue) : null;
  const base = day ?? now;
  return exifDateTime(new Date(base.getTime() + index * 1000));
}

export type RenameOutcome =
  | { ok: true; message: string }
  | {
      ok: false;
      message: string;
      /** The photo list after the failure: renamed files under their new paths, vanished
       * ones left out; null when nothing was renamed. */
      photos: string[] | null;
    };

type RenamePlatform = Pick<Platform, "invoke">;

/** Where each photo is after a failed apply: renamed ones at their new path, the others
 * where they were, and those found nowhere dropped. */
async function afterFailure(platform: RenamePlatform, photos: readonly string[], pairs: readonly RenamePreview[]) {
  const exists = async (path: string) => {
    try {
      return await platform.invoke("file_exists", { path });
    } catch {
      return false;
    }
  };
  let renamed = 0;
  const next: string[] = [];
  for (const [index, photo] of photos.entries()) {
    if (await exists(photo)) {
      next.push(photo);
      continue;
    }
    const target = pairs[index]?.new;
    if (target && (await exists(target))) {
      renamed += 1;
      next.push(target);
    }
  }
  return { renamed, photos: next };
}

export async function applyRename(
  platform: RenamePlatform,
  log: Pick<DebugLogClient, "debugLog" | "reportError">,
  request: RenameRequest,
  updateExifDates: boolean,
  now: () => Date = () => new Date(),
): Promise<RenameOutcome> {
  void log.debugLog("RodiVudivu: Applying rename from Tools mode");
  let pairs: RenamePreview[] = [];
  let applying = false;
  const writeDates = updateExifDates && request.dateValue !== "file_creation";
  try {
    pairs = await platform.invoke("generate_rename_preview", previewArgs(request));
    void log.debugLog(`RodiVudivu: Generated ${pairs.length} rename pairs`);
    if (writeDates) {
      void log.debugLog("RodiVudivu: Updating EXIF dates to match filename dates");
      for (const [index, photo] of request.photos.entries()) {
        const date_time_original = sequentialDate(request.dateValue, request.customDateValue, index, now());
        await platform.invoke("write_metadata", {
          photoPaths: [photo],
          metadata: { ...EMPTY_PHOTO_METADATA, date_time_original },
          datesOnly: true,
        });
      }
      void log.debugLog("RodiVudivu: Updated EXIF dates for all files");
    }
    applying = true;
    await platform.invoke("apply_file_rename", { renamePairs: pairs });
  } catch (error) {
    const text = errorText(error);
    log.reportError("RodiVudivu", "Failed to apply rename:", text);
    void log.debugLog(`RodiVudivu: Failed - ${text}`);
    let message = `Failed to rename files: ${text}`;
    if (!applying) return { ok: false, message, photos: null };
    const after = await afterFailure(platform, request.photos, pairs);
    message += `\n\n${after.renamed} of ${pairs.length} files were renamed.`;
    return { ok: false, message, photos: after.photos };
  }
  void log.debugLog("RodiVudivu: Rename applied successfully");
  return {
    ok: true,
    message: `Successfully renamed ${pairs.length} files${writeDates ? " and updated metadata dates" : ""}!`,
  };
}
