// The page's listeners on its host: menu choices and files dropped on the window, registered
// once when App is first shown and removed if it is taken down.
import { useEffect, useRef } from "react";
import type { Platform, Unlisten } from "../bridge/platform";
import type { MenuActionEvent } from "../bridge/records";
import { imagePaths } from "../wizard/state";

export interface ShellListeners {
  onMenuAction: (payload: MenuActionEvent) => void;
  /** Image files dropped on the window, in drop order (never empty). */
  onImagesDropped: (paths: string[]) => void;
}

export function useShellListeners(platform: Platform, listeners: ShellListeners): void {
  const latest = useRef(listeners);
  latest.current = listeners;
  useEffect(() => {
    let mounted = true;
    const unlisten: Unlisten[] = [];
    const keep = (registered: Promise<Unlisten>) =>
      registered
        .then((stop) => (mounted ? unlisten.push(stop) : stop()))
        .catch((error: unknown) => console.error("Failed to register a shell listener:", error));
    keep(platform.listen("menu-action", (payload) => latest.current.onMenuAction(payload)));
    keep(
      platform.onFileDrop((drop) => {
        if (drop.kind !== "drop") return;
        const images = imagePaths(drop.paths);
        if (images.length > 0) latest.current.onImagesDropped(images);
      }),
    );
    return () => {
      mounted = false;
      for (const stop of unlisten) stop();
    };
  }, [platform]);
}
