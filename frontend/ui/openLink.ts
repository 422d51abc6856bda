// Links opened in the default browser rather than in the window.
import type { Platform } from "../bridge/platform";

/** Opens `url` in the default browser and does not wait. A link the desktop cannot open (no
 * opener installed, a scheme it refuses) leaves nothing the page could do instead, so the
 * failure is dropped. */
export function openLink(opener: Pick<Platform, "openUrl">, url: string): void {
  opener.openUrl(url).catch(() => {});
}
