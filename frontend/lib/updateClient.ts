// The page's side of updates: one function per command, and a download that reports its
// progress while it runs.
import type { Platform } from "../bridge/platform";
import type { DownloadProgress, ReleaseInfo } from "../bridge/records";
import { startOfLocalDay } from "./dateHelpers";

export type UpdateBackend = Pick<Platform, "invoke" | "listen">;

export const getAppVersion = (backend: UpdateBackend) => backend.invoke("get_app_version", {});
export const openUpdateFile = (backend: UpdateBackend, path: string) => backend.invoke("open_update_file", { path });
export const revealUpdateFile = (backend: UpdateBackend, path: string) =>
  backend.invoke("reveal_update_file", { path });

/** Downloads the release into Downloads and answers the file's full path. Its size, when the
 * release names one, lets the back end pass by a file of another size without reading it and
 * refuse a body that is not the release. With `onProgress`, the progress events are followed
 * from before the download starts until it ends. */
export async function downloadUpdate(
  backend: UpdateBackend,
  release: ReleaseInfo,
  onProgress?: (progress: DownloadProgress) => void,
): Promise<string> {
  const unlisten = onProgress ? await backend.listen("update-download-progress", onProgress) : null;
  try {
    return await backend.invoke("download_update", {
      url: release.download_url,
      filename: release.filename ?? null,
      sha256: release.sha256 ?? null,
      size: release.size ?? null,
    });
  } finally {
    unlisten?.();
  }
}

/** A release date for people ("2026 Sep 27" in the user's locale); unparsable text as is. A
 * date without a time ("2026-09-27") is that calendar day wherever the user is, not the UTC
 * midnight that Date would read. */
export function formatReleaseDate(text: string | null | undefined, locale?: string): string {
  if (!text) return "";
  const date = startOfLocalDay(text) ?? new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleDateString(locale, { year: "numeric", month: "short", day: "numeric" });
}

/** A byte count in megabytes: "150 MB" from 100 up, "12.3 MB" below. */
export function formatReleaseSize(bytes: number | null | undefined): string {
  if (!bytes || bytes <= 0) return "";
  const megabytes = bytes / 1_048_576;
  return megabytes >= 100 ? `${Math.round(megabytes)} MB` : `${megabytes.toFixed(1)} MB`;
}
