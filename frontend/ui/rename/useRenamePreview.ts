// The tools view's example names: the back end's own names for the photos, asked for a short
// while after the last change, so that the examples show what Apply Rename will do.
import { useEffect, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { RenamePreview } from "../../bridge/records";
import { useShell } from "../ShellContext";
import { previewArgs, type RenameRequest } from "./applyRename";
import type { PreviewState } from "./toolsExamples";

export const PREVIEW_DELAY_MS = 300;

type Answer = { key: string; photos: string } & ({ pairs: RenamePreview[] } | { error: string });

/** Where the names for `request` stand; null without a request. Until the names for the
 * current request arrive, the last names answered for the same photos are offered as stale. */
export function useRenamePreview(request: RenameRequest | null): PreviewState | null {
  const { platform } = useShell();
  const key = request ? JSON.stringify(previewArgs(request)) : "";
  const photos = request ? JSON.stringify(request.photos) : "";
  const [answer, setAnswer] = useState<Answer | null>(null);

  useEffect(() => {
    if (!key) return;
    let current = true;
    const timer = setTimeout(() => {
      platform
        .invoke("generate_rename_preview", JSON.parse(key))
        .then((pairs) => {
          if (current) setAnswer({ key, photos, pairs });
        })
        .catch((error: unknown) => {
          if (current) setAnswer({ key, photos, error: errorText(error) });
        });
    }, PREVIEW_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [platform, key, photos]);

  if (!request) return null;
  if (answer?.key === key) {
    return "pairs" in answer ? { kind: "named", pairs: answer.pairs } : { kind: "failed", error: answer.error };
  }
  const stale = answer && answer.photos === photos && "pairs" in answer ? answer.pairs : null;
  return { kind: "waiting", stale };
}
