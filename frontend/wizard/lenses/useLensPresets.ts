// The stored lens presets of the lenses step: loaded once when the step is created.
import { useEffect, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { LensPreset } from "../../bridge/records";
import { useShell } from "../../shell/ShellContext";

export function useLensPresets() {
  const { platform } = useShell();
  const [presets, setPresets] = useState<LensPreset[]>([]);
  useEffect(() => {
    let shown = true;
    platform.invoke("load_lens_presets", {}).then(
      (list) => {
        if (shown) setPresets(list);
      },
      (error) => console.error("Failed to load lens presets:", errorText(error)),
    );
    return () => {
      shown = false;
    };
  }, [platform]);
  return { presets, setPresets };
}
