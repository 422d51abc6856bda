// Whether the RAW conversion notice is to be shown: kept in the web view's storage.
import { readStoredFlag, webStorage, writeStoredFlag, type FlagStore } from "../../lib/storedFlag";

export const DNG_CONVERSION_NOTICE_DISMISSED = "grainledger_dng_conversion_notice_dismissed";

/** True once the user asked not to see the notice again; a failed read counts as not. */
export function noticeDismissed(storage: FlagStore = webStorage): boolean {
  return readStoredFlag(DNG_CONVERSION_NOTICE_DISMISSED, storage);
}

export function dismissNotice(storage: FlagStore = webStorage, out: Pick<Console, "error"> = console): void {
  writeStoredFlag(DNG_CONVERSION_NOTICE_DISMISSED, true, storage, (error) =>
    out.error(`Failed to set preference ${DNG_CONVERSION_NOTICE_DISMISSED}:`, error),
  );
}

export const rawNoticeCountText = (n: number) =>
  n === 1
    ? "A proprietary RAW file has been selected for this conversion."
    : `${n} proprietary RAW files have been selected for this conversion.`;
