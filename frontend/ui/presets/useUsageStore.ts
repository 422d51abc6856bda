// One screen's copy of the usage store: loaded once each time the screen is shown, and the
// pin toggle that takes the store the back end answers.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { PresetKind, UsageStore } from "../../bridge/records";
import { useShell } from "../ShellContext";
import type { PresetBackend } from "../../presets/backend";
import { EMPTY_USAGE_STORE } from "../../presets/presetSections";

export interface UsageStoreState {
  usage: UsageStore;
  togglePin: (kind: PresetKind, key: string) => Promise<void>;
}

export function useUsageStore(): UsageStoreState {
  return useUsageStoreOf(useShell().platform);
}

/** The same, on a given back end. */
export function useUsageStoreOf(backend: PresetBackend): UsageStoreState {
  const [usage, setUsage] = useState<UsageStore>(EMPTY_USAGE_STORE);
  const latest = useRef(usage);
  latest.current = usage;

  useEffect(() => {
    let shown = true;
    backend.invoke("get_usage_store", {}).then(
      (store) => {
        if (shown) setUsage(store);
      },
      (error) => console.warn("Failed to load usage store:", errorText(error)),
    );
    return () => {
      shown = false;
    };
  }, [backend]);

  const togglePin = useCallback(
    async (kind: PresetKind, key: string) => {
      if (key === "") return;
      const pinned = !(latest.current.pinned?.[kind] ?? []).includes(key);
      try {
        setUsage(await backend.invoke("set_preset_pinned", { kind, key, pinned }));
      } catch (error) {
        console.warn("Failed to update pin:", errorText(error));
      }
    },
    [backend],
  );

  return { usage, togglePin };
}
