// Why a photo came back uncleared, in the user's words where the disk tells more plainly than
// ExifTool would (no file, no image), and otherwise in the back end's own (an immutable photo:
// "Failed to replace …: Operation not permitted").
import type { Platform } from "../../bridge/platform";
import { errorText } from "../../bridge/platform";

export const NOT_A_FILE = "not a file";
export const NOT_AN_IMAGE = "not an image whose metadata can be cleared";

/** The reason photo `path` was not cleared, the back end having answered `backEndReason` for
 * it; a path that is gone answers the back end's own "File not found: …". */
export async function clearReason(invoke: Platform["invoke"], path: string, backEndReason: string): Promise<string> {
  try {
    const stats = await invoke("get_file_stats", { path });
    if (stats.is_file === false) return NOT_A_FILE;
    if (stats.is_image === false) return NOT_AN_IMAGE;
    return backEndReason;
  } catch (failure) {
    // The stats of a file that is there can still fail (no read access to its folder, say).
    const exists = await invoke("file_exists", { path }).catch(() => true);
    return exists ? backEndReason : errorText(failure);
  }
}
