// The build stamp the page carries: the UTC date of the build and the short commit of the
// checkout it was built from ("unknown" outside a git checkout).
import { execFileSync } from "node:child_process";

function shortCommit(folder: string): string {
  try {
    const commit = execFileSync("git", ["rev-parse", "--short=7", "HEAD"], {
      cwd: folder,
      stdio: ["ignore", "pipe", "ignore"],
    })
      .toString()
      .trim();
    return commit || "unknown";
  } catch {
    return "unknown";
  }
}

/** Vite `define` entries for the page's build stamp. */
export function buildStampDefines(folder: string, now: Date = new Date()): Record<string, string> {
  return {
    __BUILD_DATE__: JSON.stringify(now.toISOString().slice(0, 10)),
    __BUILD_COMMIT__: JSON.stringify(shortCommit(folder)),
  };
}
