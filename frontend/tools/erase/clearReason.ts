// Why a photo came back uncleared: the back end only counts the photos it cleared, so the
// disk is asked what stood in the way, and the user is told that instead of nothing.
import type { Platform } from "../../bridge/platform";
import { errorText } from "../../bridge/platform";

export const NOT_A_FILE = "not a file";
export const NOT_AN_IMAGE = "not an image whose metadata can be cleared";
/** ExifTool refused the image, or left it as it was (none of the tags were there to erase). */
export const EXIFTOOL_REFUSED = "ExifTool refused it or found nothing to clear (its message is in the debug log)";

/** The reason photo `path` was not cleared, in the user's words; a path that is gone answers
 * the back end's own "File not found: …". */
export async function clearReason(invoke: Platform["invoke"], path: string): Promise<string> {
  try {
    const stats = await invoke("get_file_stats", { path });
    if (stats.is_file === false) return NOT_A_FILE;
    if (stats.is_image === false) return NOT_AN_IMAGE;
    return EXIFTOOL_REFUSED;
  } catch (failure) {
    // The stats of a file that is there can still fail (no read access to its folder, say).
    const exists = await invoke("file_exists", { path }).catch(() => true);
    return exists ? EXIFTOOL_REFUSED : errorText(failure);
  }
}
