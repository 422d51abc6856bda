// Whether the RAW conversion notice is to be shown: kept in the web view's storage.
export const DNG_CONVERSION_NOTICE_DISMISSED = "grainledger_dng_conversion_notice_dismissed";

type Store = () => Pick<Storage, "getItem" | "setItem">;
const pageStorage: Store = () => window.localStorage;

/** True once the user asked not to see the notice again; a failed read counts as not. */
export function noticeDismissed(storage: Store = pageStorage): boolean {
  try {
    return storage().getItem(DNG_CONVERSION_NOTICE_DISMISSED) === "true";
  } catch {
    return false;
  }
}

export function dismissNotice(storage: Store = pageStorage, out: Pick<Console, "error"> = console): void {
  try {
    storage().setItem(DNG_CONVERSION_NOTICE_DISMISSED, "true");
  } catch (error) {
    out.error(`Failed to set preference ${DNG_CONVERSION_NOTICE_DISMISSED}:`, error);
  }
}

export const rawNoticeCountText = (n: number) =>
  n === 1
    ? "A proprietary RAW file has been selected for this conversion."
    : `${n} proprietary RAW files have been selected for this conversion.`;
