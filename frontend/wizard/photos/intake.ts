// What a selection or a drop brings into the roll: each photo once, in the order given, and
// only paths that are files on disk; the rest is left out and said in one line.
import type { Platform } from "../../bridge/platform";
import { fileNameOf } from "../../lib/paths";

export type LeftOutReason = "chosen twice" | "not found" | "not a file";

export interface LeftOut {
  path: string;
  reason: LeftOutReason;
}

export interface Intake {
  kept: string[];
  leftOut: LeftOut[];
}

/** Checks every path with reading commands, one after the other. Two paths are the same
 * photo when they are the same text or the back end resolves them to one file. */
export async function takeIn(invoke: Platform["invoke"], paths: readonly string[]): Promise<Intake> {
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
      // A file system without birth times fails the stats of a file that is there.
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
  return { kept, leftOut };
}

/** How many names of one reason the line shows before "and N more". */
const NAMES_SHOWN = 3;
const REASONS: readonly LeftOutReason[] = ["chosen twice", "not found", "not a file"];

/** The one line under the header: how many of the chosen paths were left out, by reason. */
export function leftOutText(leftOut: readonly LeftOut[], chosen: number): string {
  const groups = REASONS.flatMap((reason) => {
    const names = leftOut.filter((l) => l.reason === reason).map((l) => fileNameOf(l.path));
    if (names.length === 0) return [];
    const more = names.length > NAMES_SHOWN ? ` and ${names.length - NAMES_SHOWN} more` : "";
    return [`${names.slice(0, NAMES_SHOWN).join(", ")}${more} (${reason})`];
  });
  return `Left out ${leftOut.length} of ${chosen}: ${groups.join("; ")}.`;
}
