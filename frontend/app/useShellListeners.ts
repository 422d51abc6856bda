// The page's listeners on its host: menu choices and files dropped on the window, registered
// once when App is first shown and removed if it is taken down.
import { useEffect, useRef } from "react";
import type { FileDrop, Platform, Unlisten } from "../bridge/platform";
import type { MenuActionEvent } from "../bridge/records";
import { imagePaths } from "../wizard/state";
import type { DebugLogClient } from "../lib/debugLogClient";

const COMPONENT = "Shell";

export interface ShellListeners {
  onMenuAction: (payload: MenuActionEvent) => void;
  /** Image files dropped on the window, in drop order (never empty), and the drop's other
   * paths (folders, other files). */
  onImagesDropped: (paths: string[], others: string[]) => void;
}

/** The image paths of a drop worth acting on: only a "drop" with at least one image. */
export function droppedImages(drop: FileDrop): string[] {
  if (drop.kind !== "drop" || drop.paths.length === 0) return [];
  return imagePaths(drop.paths);
}

/** The paths of a drop that are not images, in drop order. */
export function droppedOthers(drop: FileDrop): string[] {
  const images = new Set(imagePaths(drop.paths));
  return drop.paths.filter((path) => !images.has(path));
}

// One drop listener per host: a second one would hand every drop over twice.
const withDropListener = new WeakSet<Platform>();

export function useShellListeners(
  platform: Platform,
  log: Pick<DebugLogClient, "reportError">,
  listeners: ShellListeners,
): void {
  const latest = useRef(listeners);
  latest.current = listeners;
  useEffect(() => {
    let mounted = true;
    const unlisten: Unlisten[] = [];
    const keep = (registered: Promise<Unlisten>) =>
      registered
        .then((stop) => (mounted ? unlisten.push(stop) : stop()))
        .catch((error: unknown) => log.reportError(COMPONENT, "Failed to register a shell listener:", error));
    keep(platform.listen("menu-action", (payload) => latest.current.onMenuAction(payload)));
    const ownsDrops = !withDropListener.has(platform);
    if (ownsDrops) {
      withDropListener.add(platform);
      keep(
        platform.onFileDrop((drop) => {
          const images = droppedImages(drop);
          if (images.length > 0) latest.current.onImagesDropped(images, droppedOthers(drop));
        }),
      );
    } else {
      log.reportError(COMPONENT, "Drag drop listener already registered");
    }
    return () => {
      mounted = false;
      if (ownsDrops) withDropListener.delete(platform);
      for (const stop of unlisten) stop();
    };
  }, [platform, log]);
}
