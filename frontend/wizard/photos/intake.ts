// What a selection or a drop brings into the roll: each photo once, in the order given, and
// only paths that are files on disk; the rest, a drop's folders and other files too, is left
// out and said in one line.
import type { Platform } from "../../bridge/platform";
import { namesAndMore } from "../../lib/nameList";
import { fileNameOf } from "../../lib/paths";

export type LeftOutReason = "chosen twice" | "not found" | "not a file" | "not a photo";

export interface LeftOut {
  path: string;
  reason: LeftOutReason;
}

export interface Intake {
  kept: string[];
  leftOut: LeftOut[];
}

/** Why a path that is no photo by its name was left out: a folder is no file, a missing path
 * is not found, anything else is no photo. */
async function otherReason(invoke: Platform["invoke"], path: string): Promise<LeftOutReason> {
  try {
    const stats = await invoke("get_file_stats", { path });
    return stats.is_file === false ? "not a file" : "not a photo";
  } catch {
    return (await invoke("file_exists", { path }).catch(() => false)) ? "not a photo" : "not found";
  }
}

/** Checks every path with reading commands, one after the other. Two paths are the same
 * photo when they are the same text or the back end resolves them to one file. `others` are
 * the paths of a drop that are no photos by their names (folders among them): each is left
 * out, with its reason. */
export async function takeIn(
  invoke: Platform["invoke"],
  paths: readonly string[],
  others: readonly string[] = [],
): Promise<Intake> {
  const kept: string[] = [];
  const leftOut: LeftOut[] = [];
  const seen = new Set<string>();
  for (const path of paths) {
    if (seen.has(path)) {
      leftOut.push({ path, reason: "chosen twice" });
      continue;
    }
    let key = path;
    try {
      const stats = await invoke("get_file_stats", { path });
      if (stats.is_file === false) {
        leftOut.push({ path, reason: "not a file" });
        continue;
      }
      key = stats.resolved_path || path;
    } catch {
      // The stats of a file that is there can still fail (no read access to its folder, say).
      if (!(await invoke("file_exists", { path }).catch(() => false))) {
        leftOut.push({ path, reason: "not found" });
        continue;
      }
    }
    if (seen.has(key)) {
      leftOut.push({ path, reason: "chosen twice" });
      continue;
    }
    seen.add(path);
    seen.add(key);
    kept.push(path);
  }
  for (const path of others) leftOut.push({ path, reason: await otherReason(invoke, path) });
  return { kept, leftOut };
}

const REASONS: readonly LeftOutReason[] = ["chosen twice", "not found", "not a file", "not a photo"];

/** The one line under the header: how many of the chosen paths were left out, by reason. A
 * name left out more than once (a photo chosen three times) is named once. */
export function leftOutText(leftOut: readonly LeftOut[], chosen: number): string {
  const groups = REASONS.flatMap((reason) => {
    const names = [...new Set(leftOut.filter((l) => l.reason === reason).map((l) => fileNameOf(l.path)))];
    return names.length > 0 ? [`${namesAndMore(names)} (${reason})`] : [];
  });
  return `Left out ${leftOut.length} of ${chosen}: ${groups.join("; ")}.`;
}
