// The tools view's example names: the back end's own names for the photos, asked for a short
// while after the last change, so that the examples show what Apply Rename will do.
import { useEffect, useState } from "react";
import type { RenamePreview } from "../../bridge/records";
import { useShell } from "../../shell/ShellContext";
import { previewArgs, type RenameRequest } from "./applyRename";

export const PREVIEW_DELAY_MS = 300;

/** The names for `request`, or null while they are asked for or when they cannot be made. */
export function useRenamePreview(request: RenameRequest | null): RenamePreview[] | null {
  const { platform } = useShell();
  const key = request ? JSON.stringify(previewArgs(request)) : "";
  const [answer, setAnswer] = useState<{ key: string; pairs: RenamePreview[] } | null>(null);

  useEffect(() => {
    if (!key) return;
    let current = true;
    const timer = setTimeout(() => {
      platform
        .invoke("generate_rename_preview", JSON.parse(key))
        .then((pairs) => {
          if (current) setAnswer({ key, pairs });
        })
        .catch(() => {
          // The apply flow reports the same failure when it is tried.
          if (current) setAnswer(null);
        });
    }, PREVIEW_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [platform, key]);

  return answer && answer.key === key ? answer.pairs : null;
}
