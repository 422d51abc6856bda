// The stored presets of one kind as a screen lists them, and the one rule for what a save or a
// removal does to that list: the stored answer takes the place of the record sent (a renamed
// preset comes back under the id of its new file), or joins the end of the list.
import { useCallback, useEffect, useRef, useState } from "react";
import type { PresetKind } from "../bridge/records";
import { useShell } from "../ui/ShellContext";
import { PRESET_KINDS, type PresetRecords } from "./presetKinds";

/**
 * When the list shows a record being saved. "when-stored": only once the back end has stored
 * it, so a failed save leaves the list as it was. "at-once": before the answer, for forms
 * that show the record as saved straight away; a failed save puts the list back as it was,
 * so nothing looks stored that is not.
 */
export type SaveListing = "when-stored" | "at-once";

export interface SaveOptions {
  /** "when-stored" unless named. */
  listing?: SaveListing;
}

export interface PresetLibraryOptions<K extends PresetKind> {
  /** The screen whose debug lines a failed load goes under. */
  component: string;
  /** Called with each list read, for the screen's debug lines. */
  onLoaded?: (presets: PresetRecords[K][]) => void;
  /** Called after a failed read has been reported. */
  onLoadFailed?: (error: unknown) => void;
}

export interface PresetLibrary<K extends PresetKind> {
  presets: PresetRecords[K][];
  /** True until the first read has ended, in success or not. */
  loading: boolean;
  /** Stores the record and answers the stored one; a failure is thrown once the list follows the listing. */
  save: (preset: PresetRecords[K], options?: SaveOptions) => Promise<PresetRecords[K]>;
  /** Removes the stored record and then drops it from the list; a failure is thrown with the list unchanged. */
  remove: (id: string) => Promise<void>;
  /** Reads the list again; a failed read is reported and leaves the list as it was. */
  reload: () => Promise<void>;
}

/** The list with `stored` in the place of the record listed under `sentId`, or added at the end. */
export function listWithStored<T extends { id: string }>(list: readonly T[], sentId: string, stored: T): T[] {
  return list.some((p) => p.id === sentId) ? list.map((p) => (p.id === sentId ? stored : p)) : [...list, stored];
}

/** The list with the record listed under `id` put back to `before`, or dropped when it was new. */
function listWithout<T extends { id: string }>(list: readonly T[], id: string, before: T | undefined): T[] {
  return before ? list.map((p) => (p.id === id ? before : p)) : list.filter((p) => p.id !== id);
}

export function usePresetLibrary<K extends PresetKind>(kind: K, options: PresetLibraryOptions<K>): PresetLibrary<K> {
  type Preset = PresetRecords[K];
  const { platform, log } = useShell();
  const [presets, setPresets] = useState<Preset[]>([]);
  const [loading, setLoading] = useState(true);
  const shown = useRef(true);
  const latest = useRef(options);
  latest.current = options;
  const { commands } = PRESET_KINDS[kind];

  // The bridge types each command by its literal name; the kind's names are that literal.
  const invoke = platform.invoke as unknown as (name: string, args: object) => Promise<unknown>;

  const reload = useCallback(async () => {
    try {
      const list = (await invoke(commands.load, {})) as Preset[];
      if (!shown.current) return;
      latest.current.onLoaded?.(list);
      setPresets(list);
    } catch (error) {
      log.reportError(latest.current.component, `Failed to load ${kind} presets:`, error);
      latest.current.onLoadFailed?.(error);
    }
  }, [invoke, commands, kind, log]);

  useEffect(() => {
    shown.current = true;
    void reload().finally(() => {
      if (shown.current) setLoading(false);
    });
    return () => {
      shown.current = false;
    };
  }, [reload]);

  const save = useCallback(
    async (preset: Preset, { listing = "when-stored" }: SaveOptions = {}) => {
      let before: Preset | undefined;
      if (listing === "at-once") {
        setPresets((list) => {
          before = list.find((p) => p.id === preset.id);
          return listWithStored(list, preset.id, preset);
        });
      }
      let stored: Preset;
      try {
        stored = (await invoke(commands.save, { preset })) as Preset;
      } catch (error) {
        if (listing === "at-once" && shown.current) setPresets((list) => listWithout(list, preset.id, before));
        throw error;
      }
      if (shown.current) setPresets((list) => listWithStored(list, preset.id, stored));
      return stored;
    },
    [invoke, commands],
  );

  const remove = useCallback(
    async (id: string) => {
      await invoke(commands.remove, { id });
      if (shown.current) setPresets((list) => list.filter((p) => p.id !== id));
    },
    [invoke, commands],
  );

  return { presets, loading, save, remove, reload };
}
