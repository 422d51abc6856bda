// The "Lenses" tab of the tools view: the user's lens presets, with a live name and icon
// preview in the form and an icon of each preset's own.
import { useCallback, useEffect, useMemo, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { LensPreset } from "../../bridge/records";
import { knownLensIconAsset, LENS_ICONS, lensIconAsset } from "../../presets/presetIcons";
import { buildPresetSections } from "../../presets/presetSections";
import { lensSearchFields, matchesPresetSearch } from "../../presets/presetSearch";
import { ScrollableFilters } from "../../presets/ScrollableFilters";
import { lensUsageKey } from "../../presets/usageKeys";
import { useUsageStore } from "../../presets/useUsageStore";
import type { FilterGroupData } from "../../presets/FilterGroup";
import { ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import type { ShowAlert } from "../../shell/dialogs/alerts";
import { ImportConflictsModal } from "../importConflicts/ImportConflictsModal";
import { EditableName } from "../managers/EditableName";
import { IconPicker } from "../managers/IconPicker";
import { ManageHeader } from "../managers/ManageHeader";
import { ManagerHeader } from "../managers/ManagerHeader";
import { orderPresets, toggleValue, type SortMode } from "../managers/presetOrder";
import { PresetCard } from "../managers/PresetCard";
import { SectionedGrid } from "../managers/SectionedGrid";
import { LENS_TRANSFER } from "../managers/transferTexts";
import { useBackupTransfer } from "../managers/useBackupTransfer";
import { useClearOnOutsidePress } from "../managers/useOutsidePress";
import { ToolIcons } from "../toolIcons";
import {
  composedLensName,
  customLensNameOf,
  duplicateLens,
  duplicateLensMessage,
  EMPTY_LENS_MANAGER_FORM,
  FOCAL_CLASS_LABELS,
  focalClassOf,
  isNumberText,
  isZoomPreset,
  lensFilterLine,
  lensFormOf,
  lensPresetToSave,
  lensSubtitle,
  lensSummary,
  withPrimeRule,
  type FocalClass,
  type LensManagerForm,
  type LensType,
} from "./lensManagerRules";
import "../managers/managers.css";
import "./LensManager.css";

export interface LensManagerProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

const COMPONENT = "LensManager";
const NEW_LENS = "new-lens";

interface Field {
  member: keyof LensManagerForm;
  label: React.ReactNode;
  optional?: boolean;
  placeholder: string;
  number?: boolean;
  primeDisabled?: boolean;
  area: string;
}

const FIELDS: readonly Field[] = [
  { member: "manufacturer", label: "Manufacturer *", placeholder: "e.g., Sigma", area: "make" },
  {
    member: "model",
    label: (
      <>
        Model <span>(without manufacturer, optional)</span>
      </>
    ),
    optional: true,
    placeholder: "e.g., 85mm f/1.4 DG DN Art",
    area: "model",
  },
  {
    member: "lens_serial",
    label: (
      <>
        Serial <span>(Optional)</span>
      </>
    ),
    optional: true,
    placeholder: "e.g., 51620342",
    area: "serial",
  },
  { member: "focal_min", label: "Min Focal Length (mm) *", placeholder: "e.g., 85", number: true, area: "fmin" },
  { member: "focal_max", label: "Max Focal Length (mm)", placeholder: "e.g., 135", number: true, primeDisabled: true, area: "fmax" },
  { member: "aperture_max", label: "Max Aperture (f/) *", placeholder: "e.g., 1.4", number: true, area: "amax" },
  {
    member: "aperture_min",
    label: (
      <>
        Min Aperture (f/) <small className="lens-manager__dim">at longest focal length</small>
      </>
    ),
    optional: true,
    placeholder: "e.g., 16",
    number: true,
    primeDisabled: true,
    area: "amin",
  },
];

export function LensManager({ onShowAlert }: LensManagerProps) {
  const { platform, log } = useShell();
  const info = useCallback((text: string) => void log.debugLogInfo(COMPONENT, text), [log]);
  const { usage, togglePin } = useUsageStore();

  const [presets, setPresets] = useState<LensPreset[]>([]);
  const [loading, setLoading] = useState(true);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [form, setForm] = useState<LensManagerForm>(EMPTY_LENS_MANAGER_FORM);
  const [lensType, setLensType] = useState<LensType>("prime");
  const [formIcon, setFormIcon] = useState<string | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [customName, setCustomName] = useState<string | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SortMode>("name-asc");
  const [typeFilter, setTypeFilter] = useState<"all" | LensType>("all");
  const [classes, setClasses] = useState<ReadonlySet<string>>(new Set());
  const [pickerTarget, setPickerTarget] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [confirmMessage, setConfirmMessage] = useState("");

  const loadPresets = useCallback(async () => {
    try {
      setPresets(await platform.invoke("load_lens_presets", {}));
    } catch (error) {
      console.error("Failed to load lens presets:", errorText(error));
    }
  }, [platform]);

  useEffect(() => {
    void loadPresets().finally(() => setLoading(false));
  }, [loadPresets]);

  const clearSelection = useCallback(() => setSelectedId(null), []);
  useClearOnOutsidePress(selectedId !== null, clearSelection);

  const transfer = useBackupTransfer(LENS_TRANSFER, onShowAlert, loadPresets);

  const listed = useMemo(() => {
    const query = search.trim();
    const kept = presets.filter(
      (p) =>
        (typeFilter === "all" || (typeFilter === "zoom") === isZoomPreset(p)) &&
        (classes.size === 0 || classes.has(focalClassOf(p.focal_min) ?? "")) &&
        (query === "" || matchesPresetSearch(search.toLowerCase(), lensSearchFields(p))),
    );
    return orderPresets(kept, search, lensSearchFields, sort);
  }, [presets, typeFilter, classes, search, sort]);

  useEffect(() => {
    if (loading) return;
    if (search.trim() === "") {
      info(`No search query - showing all ${presets.length} presets`);
      return;
    }
    info(`Filter result: ${listed.length} of ${presets.length} presets match "${search}"`);
    listed.forEach((p) => info(lensFilterLine(p, search)));
  }, [listed, presets, search, loading, info]);

  const sections = useMemo(() => buildPresetSections(listed, lensUsageKey, usage, "lens"), [listed, usage]);

  const filterGroups = useMemo(() => {
    const groups: FilterGroupData[] = [];
    const typeOptions = [
      ...(presets.some((p) => !isZoomPreset(p)) ? [{ value: "prime", label: "Prime" }] : []),
      ...(presets.some(isZoomPreset) ? [{ value: "zoom", label: "Zoom" }] : []),
    ];
    if (typeOptions.length > 0) {
      groups.push({
        label: "Lens Type",
        options: typeOptions,
        selectedValues: new Set(typeFilter === "all" ? [] : [typeFilter]),
        onToggle: (value) => setTypeFilter((now) => (now === value ? "all" : (value as LensType))),
        multiSelect: false,
      });
    }
    const present = new Set(presets.map((p) => focalClassOf(p.focal_min)));
    const classOptions = (Object.keys(FOCAL_CLASS_LABELS) as FocalClass[])
      .filter((c) => present.has(c))
      .map((value) => ({ value, label: FOCAL_CLASS_LABELS[value] }));
    if (classOptions.length > 0) {
      groups.push({
        label: "Focal Length",
        options: classOptions,
        selectedValues: classes,
        onToggle: (value) => setClasses((set) => toggleValue(set, value)),
        multiSelect: true,
      });
    }
    return groups;
  }, [presets, typeFilter, classes]);

  const composedName = composedLensName(form);
  const displayedName = customName ? customName : composedName;

  const setField = (member: keyof LensManagerForm, value: string, number?: boolean) => {
    if (number && !isNumberText(value)) return;
    setForm((f) => withPrimeRule({ ...f, [member]: value }, lensType));
  };

  const chooseType = (type: LensType) => {
    setLensType(type);
    setForm((f) => withPrimeRule(f, type));
  };

  const resetForm = () => {
    setForm(EMPTY_LENS_MANAGER_FORM);
    setFormIcon(null);
    setEditingId(null);
    setCustomName(null);
    setRenaming(false);
  };

  const save = async () => {
    if (!form.manufacturer || !form.focal_min || !form.aperture_max) {
      onShowAlert("Please fill in Manufacturer, Min Focal Length, and Max Aperture", "warning");
      return;
    }
    const name = customName ? customName : (composedName ?? "");
    if (!editingId) {
      const existing = duplicateLens(name, form, presets);
      if (existing) {
        onShowAlert(duplicateLensMessage(existing), "warning");
        return;
      }
    }
    const editing = editingId ? (presets.find((p) => p.id === editingId) ?? { id: editingId }) : undefined;
    const preset = lensPresetToSave(form, name, formIcon, editing, new Date());
    try {
      await platform.invoke("save_lens_preset", { preset });
      await loadPresets();
      resetForm();
      setSelectedId(null);
    } catch (error) {
      onShowAlert(`Failed to ${editingId ? "update" : "add"} lens: ${errorText(error)}`, "error");
    }
  };

  const edit = () => {
    const preset = presets.find((p) => p.id === selectedId);
    if (!preset) return;
    setLensType(isZoomPreset(preset) ? "zoom" : "prime");
    setForm(lensFormOf(preset));
    setFormIcon(preset.icon ?? null);
    setEditingId(preset.id);
    setCustomName(customLensNameOf(preset));
    setRenaming(false);
    window.scrollTo({ top: 0, behavior: "smooth" });
    document.getElementById("tools-content")?.scrollTo({ top: 0, behavior: "smooth" });
  };

  const askDelete = () => {
    const preset = presets.find((p) => p.id === selectedId);
    if (!preset) return;
    setConfirmMessage(`Delete lens "${preset.name}"?`);
    setConfirmOpen(true);
  };

  const confirmDelete = async () => {
    if (!selectedId) return;
    try {
      await platform.invoke("delete_lens_preset", { id: selectedId });
      await loadPresets();
      setSelectedId(null);
      onShowAlert("Lens deleted successfully", "success");
    } catch (error) {
      onShowAlert(`Failed to delete lens: ${errorText(error)}`, "error");
    }
  };

  const pickIcon = async (key: string) => {
    const target = pickerTarget;
    setPickerTarget(null);
    if (target === NEW_LENS) {
      setFormIcon(key);
      return;
    }
    const preset = presets.find((p) => p.id === target);
    if (!preset) return;
    // The list shows the new icon only once it is stored.
    try {
      const stored = await platform.invoke("save_lens_preset", { preset: { ...preset, icon: key } });
      setPresets((list) => list.map((p) => (p.id === preset.id ? stored : p)));
    } catch (error) {
      console.error("Failed to update lens icon:", errorText(error));
      onShowAlert(`Failed to update lens icon: ${errorText(error)}`, "error");
    }
  };

  if (loading) return <div className="content-wrapper">Loading lenses...</div>;

  const zoom = lensType === "zoom";
  const summary = lensSummary(form);
  const previewIcon = form.focal_min ? lensIconAsset(formIcon, form.focal_min) : knownLensIconAsset("lenses/lens-small.svg")!;

  return (
    <div className="content-wrapper lens-manager">
      <ManagerHeader
        icon={ToolIcons.lens}
        title="My Lenses"
        subtitle="Manage your lens database."
        plural="Lenses"
        onExport={() => void transfer.exportPresets()}
        onImport={() => void transfer.importPresets()}
      />

      <div className="add-new-section">
        <div className="flex-between section-header-row">
          <h3 className="section-title-small">{editingId ? "Edit lens preset" : "Add a new lens"}</h3>
          {editingId && (
            <button type="button" className="btn-cancel" onClick={resetForm}>
              Cancel Edit
            </button>
          )}
        </div>
        <div className="lens-manager__type-toggle">
          <span className="lens-manager__type-caption">Lens Type:</span>
          <span className={!zoom ? "is-current" : undefined}>Prime</span>
          <label className="lens-manager__switch">
            <input
              type="checkbox"
              aria-label="Zoom lens"
              checked={zoom}
              onChange={(event) => chooseType(event.target.checked ? "zoom" : "prime")}
            />
            <span className="lens-manager__switch-track" />
          </label>
          <span className={zoom ? "is-current" : undefined}>Zoom</span>
        </div>
        <div className="lens-manager__grid">
          {FIELDS.map((field) => {
            const disabled = !!field.primeDisabled && !zoom;
            const id = `lens-manager-${field.member}`;
            return (
              <div
                key={field.member}
                className={`lens-manager__field${disabled ? " is-disabled" : ""}`}
                style={{ gridArea: field.area }}
              >
                <label className={field.optional ? "form-label-small-optional" : "form-label-small"} htmlFor={id}>
                  {field.label}
                </label>
                <input
                  id={id}
                  className="form-input"
                  type="text"
                  inputMode={field.number ? "decimal" : undefined}
                  placeholder={field.placeholder}
                  value={form[field.member]}
                  disabled={disabled}
                  onChange={(event) => setField(field.member, event.target.value, field.number)}
                />
              </div>
            );
          })}
          <div className="lens-manager__preview" style={{ gridArea: "preview" }}>
            <button
              type="button"
              className="lens-manager__preview-icon"
              title="Click to change icon"
              onClick={() => setPickerTarget(NEW_LENS)}
            >
              <img src={previewIcon} alt="" />
            </button>
            <div className="lens-manager__preview-texts">
              {displayedName ? (
                <EditableName
                  shown={displayedName}
                  value={customName ?? composedName ?? ""}
                  renaming={renaming}
                  onStart={() => setRenaming(true)}
                  onChange={(text) => setCustomName(text)}
                  onEnd={() => setRenaming(false)}
                  onEscape={() => {
                    setCustomName(null);
                    setRenaming(false);
                  }}
                  titleClass="lens-manager__name"
                  inputClass="preset-name-input lens-manager__name-input"
                />
              ) : (
                <div className="lens-manager__name-placeholder">Lens name</div>
              )}
              <div className={summary ? "lens-manager__summary" : "lens-manager__summary is-dim"}>
                {summary ?? "Enter lens details..."}
              </div>
              <button
                type="button"
                className={`btn-add-update${editingId ? " update" : ""} lens-manager__submit`}
                onClick={() => void save()}
              >
                {editingId ? `Update ${displayedName ?? "Lens"}` : `+ Add ${displayedName ?? "Lens"}`}
              </button>
            </div>
          </div>
        </div>
      </div>

      <div className="manage-section">
        <ManageHeader
          title={`Manage Existing Lenses (${listed.length})`}
          sort={sort}
          onSort={setSort}
          search={search}
          onSearch={setSearch}
          placeholder="Search lenses..."
        />
        <div className="manage-controls">
          {filterGroups.length > 0 && (
            <ScrollableFilters
              filterGroups={filterGroups}
              showClearButton={typeFilter !== "all" || classes.size > 0 || search.trim() !== ""}
              onClearAll={() => {
                setSearch("");
                setTypeFilter("all");
                setClasses(new Set());
              }}
            />
          )}
        </div>
        {presets.length === 0 ? (
          <div className="empty-state">No lenses saved yet. Add one above to get started!</div>
        ) : listed.length === 0 ? (
          <div className="empty-state">No lenses match your search.</div>
        ) : (
          <SectionedGrid
            sections={sections}
            keyOf={(p) => p.id}
            card={(preset) => (
              <PresetCard
                kind="lens"
                usageKey={lensUsageKey(preset)}
                usage={usage}
                onTogglePin={(kind, key) => void togglePin(kind, key)}
                selected={selectedId === preset.id}
                onSelect={() => setSelectedId((id) => (id === preset.id ? null : preset.id))}
                title={preset.lens_name}
                subtitle={lensSubtitle(preset)}
                icon={
                  <button
                    type="button"
                    className="preset-card-icon"
                    title="Click to change icon"
                    onClick={(event) => {
                      event.stopPropagation();
                      setPickerTarget(preset.id);
                    }}
                  >
                    <img className="preset-card-icon-image" src={lensIconAsset(preset.icon, preset.focal_min)} alt="" />
                  </button>
                }
                onEdit={edit}
                onDelete={askDelete}
              />
            )}
          />
        )}
      </div>

      {pickerTarget !== null && (
        <IconPicker
          title="Select Lens Icon"
          icons={LENS_ICONS}
          onPick={(icon) => void pickIcon(`lenses/${icon.name}`)}
          onCancel={() => setPickerTarget(null)}
        />
      )}
      <ConfirmModal
        isOpen={confirmOpen}
        onClose={() => setConfirmOpen(false)}
        onConfirm={() => void confirmDelete()}
        title="Confirm Delete"
        message={confirmMessage}
        confirmButtonStyle="danger"
      />
      <ImportConflictsModal {...transfer.conflicts} />
    </div>
  );
}
