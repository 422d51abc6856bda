// What the three preset managers of the tools view share: the kind's stored presets, the
// search, sort and filter chips that pick the listed ones, the selected card, the add/edit
// form with its typed name, the delete question and the backup transfer. The kind's form,
// its filters and its own checks are passed in.
import { useCallback, useEffect, useMemo, useState, type Dispatch, type SetStateAction } from "react";
import { errorText } from "../../bridge/platform";
import type { PresetKind, UsageStore } from "../../bridge/records";
import type { PresetKindTraits, PresetRecords } from "../../presets/presetKinds";
import { buildPresetSections, type PresetSection } from "../../presets/presetSections";
import { matchesPresetSearch, type SearchFieldsOf } from "../../presets/presetSearch";
import { usePresetLibrary, type PresetLibrary } from "../../presets/usePresetLibrary";
import { useUsageStore } from "../../ui/presets/useUsageStore";
import type { ShowAlert } from "../../ui/dialogs/alerts";
import { useShell } from "../../ui/ShellContext";
import type { FormHeadingProps } from "./FormHeading";
import { orderPresets, toggleChip, type ListQuery, type SortMode } from "./presetOrder";
import { repeatMessage } from "./presetRecords";
import type { TransferKind } from "./transferTexts";
import { useBackupTransfer, type BackupTransfer } from "./useBackupTransfer";
import { useClearOnOutsidePress } from "./useOutsidePress";

/** The chips chosen in each filter group, by the group's name. */
export type ChosenChips = Readonly<Record<string, ReadonlySet<string>>>;

export interface PresetManagerOptions<K extends PresetKind, F> {
  traits: PresetKindTraits<K>;
  transfer: TransferKind;
  component: string;
  onShowAlert: ShowAlert;
  emptyForm: F;
  // The functions below are read as dependencies of the listed presets: pass module-level ones.
  searchFields: SearchFieldsOf<PresetRecords[K]>;
  /** The names of the kind's filter groups. */
  filterGroups: readonly string[];
  /** Whether a preset passes the chosen chips (a group with none chosen passes all). */
  passesFilters: (preset: PresetRecords[K], chosen: ChosenChips) => boolean;
  /** The debug lines after "Filter result", for a typed search. */
  searchLines?: (listed: PresetRecords[K][], presets: PresetRecords[K][], search: string) => string[];
  /** Clears what the kind's form holds beyond the shared form. */
  onReset?: () => void;
  /** Called with each list read, for the manager's debug lines. */
  onLoaded?: (presets: PresetRecords[K][]) => void;
}

export interface PresetManager<K extends PresetKind, F> extends ListQuery {
  traits: PresetKindTraits<K>;
  library: PresetLibrary<K>;
  usage: UsageStore;
  togglePin: (kind: PresetKind, key: string) => Promise<void>;
  transfer: BackupTransfer;
  chosen: ChosenChips;
  toggleChip: (group: string, value: string, multiSelect: boolean) => void;
  /** True while any chip is chosen. */
  anyChosen: boolean;
  /** True while the search holds more than white space. */
  searchTyped: boolean;
  /** Drops every chosen chip and the search. */
  clearFilters: () => void;
  listed: PresetRecords[K][];
  sections: PresetSection<PresetRecords[K]>[];
  selectedId: string | null;
  /** Presses a card: selects it, or clears the selection when it was selected. */
  pressCard: (id: string) => void;
  selected: PresetRecords[K] | undefined;
  form: F;
  setForm: Dispatch<SetStateAction<F>>;
  editingId: string | null;
  /** The record being edited as stored, or only its id when the list no longer holds it. */
  editing: PresetRecords[K] | { id: string } | undefined;
  customName: string | null;
  setCustomName: Dispatch<SetStateAction<string | null>>;
  renaming: boolean;
  setRenaming: (renaming: boolean) => void;
  resetForm: () => void;
  /** The form heading's share: the typed name, renaming, whether a preset is edited and Cancel Edit. */
  headingProps: Pick<
    FormHeadingProps,
    "customName" | "setCustomName" | "renaming" | "setRenaming" | "editing" | "onCancelEdit"
  >;
  /** Fills the form from the selected preset and scrolls up to it. */
  startEdit: (preset: PresetRecords[K], form: F, customName: string | null) => void;
  /**
   * Saves the form's preset; on success the form and the selection are cleared, on failure
   * the alert names the failure and the form stays. Answers the stored record or null.
   */
  submit: (
    preset: PresetRecords[K],
    onFailed?: (error: unknown, action: "update" | "add") => void,
  ) => Promise<PresetRecords[K] | null>;
  /**
   * For a new preset (not while one is edited): whether `find` names a stored preset it
   * repeats, which the warning then names.
   */
  repeatsStored: (find: () => PresetRecords[K] | undefined) => boolean;
  /** The delete question for the selected preset. */
  confirm: { open: boolean; message: string; ask: () => void; close: () => void; confirmDelete: () => Promise<void> };
}

const noChips = (groups: readonly string[]): ChosenChips =>
  Object.fromEntries(groups.map((group) => [group, new Set<string>()]));

export function usePresetManager<K extends PresetKind, F>(options: PresetManagerOptions<K, F>): PresetManager<K, F> {
  type Preset = PresetRecords[K];
  const { traits, component, onShowAlert, emptyForm, searchFields, passesFilters, searchLines, onReset } = options;
  const { log } = useShell();
  const info = useCallback((text: string) => void log.debugLogInfo(component, text), [log, component]);
  const { usage, togglePin } = useUsageStore();
  const library = usePresetLibrary(traits.kind, { component, onLoaded: options.onLoaded });
  const { presets, loading } = library;
  const noun = traits.singular.toLowerCase();

  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [form, setForm] = useState<F>(emptyForm);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [customName, setCustomName] = useState<string | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SortMode>("name-asc");
  const [chosen, setChosen] = useState<ChosenChips>(() => noChips(options.filterGroups));
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [confirmMessage, setConfirmMessage] = useState("");

  const pressChip = useCallback(
    (group: string, value: string, multiSelect: boolean) =>
      setChosen((now) => ({ ...now, [group]: toggleChip(now[group] ?? new Set(), value, multiSelect) })),
    [],
  );

  const clearSelection = useCallback(() => setSelectedId(null), []);
  useClearOnOutsidePress(selectedId !== null, clearSelection);

  const transfer = useBackupTransfer(options.transfer, onShowAlert, library.reload);

  const listed = useMemo(() => {
    const query = search.trim() ? search.toLowerCase() : "";
    const kept = presets.filter(
      (p) => passesFilters(p, chosen) && (query === "" || matchesPresetSearch(query, searchFields(p))),
    );
    return orderPresets(kept, search, searchFields, sort);
  }, [presets, chosen, search, sort, passesFilters, searchFields]);

  useEffect(() => {
    if (loading) return;
    if (search.trim() === "") {
      info(`No search query - showing all ${presets.length} presets`);
      return;
    }
    info(`Filter result: ${listed.length} of ${presets.length} presets match "${search}"`);
    const after = searchLines
      ? searchLines(listed, presets, search)
      : listed.map((p) => `Preset "${p.name}" matches filter "${search}"`);
    after.forEach(info);
  }, [listed, presets, search, loading, info, searchLines]);

  const sections = useMemo(
    () => buildPresetSections(listed, traits.usageKey as (preset: Preset) => string, usage, traits.kind),
    [listed, usage, traits],
  );

  const resetForm = () => {
    setForm(emptyForm);
    setEditingId(null);
    setCustomName(null);
    onReset?.();
    setRenaming(false);
  };

  const startEdit = (preset: Preset, next: F, custom: string | null) => {
    setForm(next);
    setEditingId(preset.id);
    setCustomName(custom);
    setRenaming(false);
    window.scrollTo({ top: 0, behavior: "smooth" });
    document.getElementById("tools-content")?.scrollTo({ top: 0, behavior: "smooth" });
  };

  const submit = async (preset: Preset, onFailed?: (error: unknown, action: "update" | "add") => void) => {
    try {
      const stored = await library.save(preset);
      resetForm();
      setSelectedId(null);
      return stored;
    } catch (error) {
      const action = editingId ? "update" : "add";
      onFailed?.(error, action);
      onShowAlert(`Failed to ${action} ${noun}: ${errorText(error)}`, "error");
      return null;
    }
  };

  const repeatsStored = (find: () => Preset | undefined) => {
    if (editingId) return false;
    const existing = find();
    if (existing) onShowAlert(repeatMessage(noun, existing), "warning");
    return existing !== undefined;
  };

  const selected = presets.find((p) => p.id === selectedId);

  const ask = () => {
    if (!selected) return;
    setConfirmMessage(`Delete ${noun} "${selected.name}"?`);
    setConfirmOpen(true);
  };

  const confirmDelete = async () => {
    if (!selectedId) return;
    try {
      await library.remove(selectedId);
      setSelectedId(null);
      setConfirmOpen(false);
      onShowAlert(`${traits.singular} deleted successfully`, "success");
    } catch (error) {
      onShowAlert(`Failed to delete ${noun}: ${errorText(error)}`, "error");
    }
  };

  return {
    traits,
    library,
    usage,
    togglePin,
    transfer,
    search,
    setSearch,
    sort,
    setSort,
    chosen,
    toggleChip: pressChip,
    anyChosen: Object.values(chosen).some((set) => set.size > 0),
    searchTyped: search.trim() !== "",
    clearFilters: () => {
      setChosen(noChips(options.filterGroups));
      setSearch("");
    },
    listed,
    sections,
    selectedId,
    pressCard: (id) => setSelectedId((now) => (now === id ? null : id)),
    selected,
    form,
    setForm,
    editingId,
    editing: editingId ? (presets.find((p) => p.id === editingId) ?? { id: editingId }) : undefined,
    customName,
    setCustomName,
    renaming,
    setRenaming,
    resetForm,
    headingProps: {
      customName,
      setCustomName,
      renaming,
      setRenaming,
      editing: Boolean(editingId),
      onCancelEdit: resetForm,
    },
    startEdit,
    submit,
    repeatsStored,
    confirm: { open: confirmOpen, message: confirmMessage, ask, close: () => setConfirmOpen(false), confirmDelete },
  };
}
