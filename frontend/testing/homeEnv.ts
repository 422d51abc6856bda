// The environment of a program run in a temporary home of its own: its HOME and XDG folders
// under that home, and a fixed UTF-8 locale, so that nothing touches the real user's files.
import { join } from "node:path";

/** The environment for a program whose home is `root`. */
export function homeEnv(root: string): NodeJS.ProcessEnv {
  return {
    PATH: process.env.PATH,
    HOME: root,
    XDG_DATA_HOME: join(root, "data"),
    XDG_CACHE_HOME: join(root, "cache"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_STATE_HOME: join(root, "state"),
    LANG: "C.UTF-8",
    LC_ALL: "C.UTF-8",
  };
}
