// The "Cameras" tab of the tools view: the user's camera presets with their film format, the
// frame sizes they take and whether they take interchangeable backs.
import { useCallback, useEffect, useMemo, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { CameraPreset } from "../../bridge/records";
import { getCurrentConfig } from "../../presets/configStore";
import type { FilmFormatOption, FrameSizeOption } from "../../presets/filmConstants";
import { getFrameSizeOptions, loadFrameSizeConfig } from "../../presets/frameSizeConfig";
import { filmIconAsset } from "../../presets/presetIcons";
import { buildPresetSections } from "../../presets/presetSections";
import { cameraSearchFields, matchesPresetSearch } from "../../presets/presetSearch";
import { ScrollableFilters } from "../../presets/ScrollableFilters";
import { cameraUsageKey } from "../../presets/usageKeys";
import { useUsageStore } from "../../presets/useUsageStore";
import { Modal } from "../../shell/dialogs/Modal";
import { usePageEvent } from "../../shell/pageEvents";
import { useShell } from "../../shell/ShellContext";
import type { ShowAlert } from "../../shell/dialogs/alerts";
import { ImportConflictsModal } from "../importConflicts/ImportConflictsModal";
import { FormHeading } from "../managers/FormHeading";
import { ManageHeader } from "../managers/ManageHeader";
import { ManagerHeader } from "../managers/ManagerHeader";
import { orderPresets, toggleValue, type SortMode } from "../managers/presetOrder";
import { PresetCard } from "../managers/PresetCard";
import { SectionedGrid } from "../managers/SectionedGrid";
import { CAMERA_TRANSFER } from "../managers/transferTexts";
import { useBackupTransfer } from "../managers/useBackupTransfer";
import { useClearOnOutsidePress } from "../managers/useOutsidePress";
import { useVisibleAgain } from "../managers/useVisibleAgain";
import { ToolIcons } from "../toolIcons";
import {
  cameraFormatChips,
  cameraFormOf,
  cameraFrameSizeLabel,
  cameraPresetToSave,
  cameraSubtitle,
  composedCameraName,
  customNameOf,
  duplicateCamera,
  duplicateCameraMessage,
  EMPTY_CAMERA_FORM,
  shownCameraName,
  toggleFrameSize,
  type CameraForm,
} from "./cameraManagerRules";
import "../managers/managers.css";
import "./CameraManager.css";

export interface CameraManagerProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

const COMPONENT = "CameraManager";
const json = (value: unknown) => JSON.stringify(value);

export function CameraManager({ onShowAlert }: CameraManagerProps) {
  const { platform, log } = useShell();
  const info = useCallback((text: string) => void log.debugLogInfo(COMPONENT, text), [log]);
  const { usage, togglePin } = useUsageStore();

  const [presets, setPresets] = useState<CameraPreset[]>([]);
  const [loading, setLoading] = useState(true);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [form, setForm] = useState<CameraForm>(EMPTY_CAMERA_FORM);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [customName, setCustomName] = useState<string | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SortMode>("name-asc");
  const [formatFilter, setFormatFilter] = useState<ReadonlySet<string>>(new Set());
  const [filmFormats, setFilmFormats] = useState<FilmFormatOption[]>([]);
  const [frameOptions, setFrameOptions] = useState<FrameSizeOption[]>([]);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [confirmMessage, setConfirmMessage] = useState("");

  const loadPresets = useCallback(async () => {
    info("Loading camera presets from backend");
    try {
      const loaded = await platform.invoke("load_camera_presets", {});
      info(`Loaded ${loaded.length} camera presets`);
      loaded.forEach((p, i) =>
        info(`Preset ${i + 1}: ${p.name} - ${p.film_format} - Frame sizes: ${json(p.supported_frame_sizes)}`),
      );
      setPresets(loaded);
      info("Camera presets loaded successfully");
    } catch (error) {
      void log.debugLogError(COMPONENT, `Failed to load camera presets: ${errorText(error)}`);
      console.error("Failed to load camera presets:", errorText(error));
    }
  }, [platform, log, info]);

  const loadFilmFormats = useCallback(
    async (verb = "Loaded") => {
      const { filmFormats: formats } = await getCurrentConfig(platform);
      setFilmFormats(formats);
      info(`${verb} ${formats.length} film formats: ${json(formats.map((f) => f.label))}`);
    },
    [platform, info],
  );

  useEffect(() => {
    void (async () => {
      await loadPresets();
      setLoading(false);
      await loadFilmFormats();
    })();
  }, [loadPresets, loadFilmFormats]);

  useVisibleAgain(() => void loadFilmFormats());

  // Frame size options follow the form's camera type.
  const cameraType = form.camera_type;
  const loadFrameOptions = useCallback(
    async (type: string, verb: "Loaded" | "Refreshed") => {
      if (type === "") {
        setFrameOptions([]);
        return;
      }
      try {
        const options = await getFrameSizeOptions(platform, type);
        setFrameOptions(options);
        info(`${verb} ${options.length} frame size options for ${type}: ${json(options.map((o) => o.value))}`);
      } catch (error) {
        const what = verb === "Loaded" ? "load" : "refresh";
        void log.debugLogError(COMPONENT, `Failed to ${what} frame size options: ${errorText(error)}`);
        setFrameOptions([]);
      }
    },
    [platform, log, info],
  );
  useEffect(() => {
    void loadFrameOptions(cameraType, "Loaded");
  }, [cameraType, loadFrameOptions]);

  usePageEvent("refreshToolsConfig", () => {
    void (async () => {
      try {
        await loadFilmFormats("Refreshed");
        await loadFrameSizeConfig(platform);
        if (cameraType) await loadFrameOptions(cameraType, "Refreshed");
        info("Refreshed frame size configuration");
      } catch (error) {
        console.error("Failed to refresh camera configurations:", error);
      }
    })();
  });

  const clearSelection = useCallback(() => setSelectedId(null), []);
  useClearOnOutsidePress(selectedId !== null, clearSelection);

  const transfer = useBackupTransfer(CAMERA_TRANSFER, onShowAlert, loadPresets);

  const formatChips = useMemo(() => cameraFormatChips(presets, filmFormats), [presets, filmFormats]);

  const listed = useMemo(() => {
    const query = search.trim() ? search.toLowerCase() : "";
    const kept = presets.filter(
      (p) =>
        (formatFilter.size === 0 || (!!p.film_format && formatFilter.has(p.film_format))) &&
        (query === "" || matchesPresetSearch(query, cameraSearchFields(p))),
    );
    return orderPresets(kept, search, cameraSearchFields, sort);
  }, [presets, formatFilter, search, sort]);

  useEffect(() => {
    if (loading) return;
    if (search.trim() === "") {
      info(`No search query - showing all ${presets.length} presets`);
      return;
    }
    info(`Filter result: ${listed.length} of ${presets.length} presets match "${search}"`);
    const formats = [...new Set(presets.map((p) => p.film_format).filter((f): f is string => !!f))];
    info(`Available film_format values in presets: ${json(formats)}`);
    listed.forEach((p) => info(`Preset "${p.name}" matches filter "${search}"`));
  }, [listed, presets, search, loading, info]);

  const sections = useMemo(() => buildPresetSections(listed, cameraUsageKey, usage, "camera"), [listed, usage]);

  const shownName = shownCameraName(customName, form);
  const composedName = composedCameraName(form);

  const resetForm = () => {
    setForm(EMPTY_CAMERA_FORM);
    setEditingId(null);
    setCustomName(null);
    setRenaming(false);
  };

  const save = async () => {
    info("Starting camera save process");
    if (!form.manufacturer || !form.model || !form.camera_type) {
      void log.debugLogWarning("Save failed: Missing make, model, or camera type");
      onShowAlert("Please fill in Make, Model, and Camera Type", "warning");
      return;
    }
    info(
      `Camera data: manufacturer=${form.manufacturer}, model=${form.model}, serial=${form.serial}, camera_type=${form.camera_type}`,
    );
    info(`Supported frame sizes: ${json(form.supported_frame_sizes)}`);
    const name = customName ? customName : `${form.manufacturer} ${form.model}`;
    info(`Final preset name: ${name}`);
    void log.debugLog(editingId ? `Updating camera preset: ${name}` : `Adding camera preset: ${name}`);
    info(`Final film format: ${form.camera_type}`);
    if (!editingId) {
      const existing = duplicateCamera(form, presets);
      if (existing) {
        onShowAlert(duplicateCameraMessage(existing), "warning");
        return;
      }
    }
    const editing = editingId ? (presets.find((p) => p.id === editingId) ?? { id: editingId }) : undefined;
    const preset = cameraPresetToSave(form, name, editing, new Date());
    info(`Preset object to save: ${JSON.stringify(preset, null, 2)}`);
    try {
      await platform.invoke("save_camera_preset", { preset });
      info("Camera preset saved successfully to backend");
      void log.debugLog("Camera preset saved successfully");
      await loadPresets();
      info("Presets reloaded from backend");
      resetForm();
      setSelectedId(null);
      info("Form reset and editing state cleared");
    } catch (error) {
      const action = editingId ? "update" : "add";
      const text = `Failed to ${action} camera preset: ${errorText(error)}`;
      void log.debugLogError(COMPONENT, text);
      void log.debugLog(text);
      onShowAlert(`Failed to ${action} camera: ${errorText(error)}`, "error");
    }
  };

  const edit = () => {
    info("Starting camera edit process");
    const preset = presets.find((p) => p.id === selectedId);
    if (!preset) {
      void log.debugLogWarning("Edit failed: Preset not found");
      return;
    }
    info(`Editing preset: ${preset.name} (${preset.id})`);
    info(`Preset data: ${JSON.stringify(preset, null, 2)}`);
    info(`Parsed camera type: ${preset.film_format ?? ""}`);
    info(`Loading supported frame sizes: ${json(preset.supported_frame_sizes)}`);
    setForm(cameraFormOf(preset));
    setEditingId(preset.id);
    const custom = customNameOf(preset);
    setCustomName(custom);
    setRenaming(false);
    info(custom ? `Using custom name: ${custom}` : `Using auto-generated name: ${preset.manufacturer} ${preset.model}`);
    info("Camera edit form populated successfully");
    window.scrollTo({ top: 0, behavior: "smooth" });
    document.getElementById("tools-content")?.scrollTo({ top: 0, behavior: "smooth" });
  };

  const askDelete = () => {
    console.log("Delete button clicked for camera");
    const preset = presets.find((p) => p.id === selectedId);
    if (!preset) return;
    setConfirmMessage(`Delete camera "${preset.name}"?`);
    setConfirmOpen(true);
  };

  const confirmDelete = async () => {
    console.log("Modal confirm clicked");
    if (!selectedId) return;
    try {
      await platform.invoke("delete_camera_preset", { id: selectedId });
      await loadPresets();
      setSelectedId(null);
      setConfirmOpen(false);
      onShowAlert("Camera deleted successfully", "success");
    } catch (error) {
      onShowAlert(`Failed to delete camera: ${errorText(error)}`, "error");
    }
  };

  const chooseType = (value: string) => {
    info(`Camera type changed from '${form.camera_type}' to '${value}'`);
    info(`Resetting frame sizes (was: ${json(form.supported_frame_sizes)})`);
    setForm((f) => ({ ...f, camera_type: value, supported_frame_sizes: [] }));
    info("Camera type and frame sizes updated");
  };

  const toggleSize = (value: string) => {
    const before = form.supported_frame_sizes;
    const after = toggleFrameSize(before, value);
    info(`Frame size toggle: ${value} - ${before.includes(value) ? "removing" : "adding"}`);
    info(`Frame sizes before: ${json(before)}`);
    info(`Frame sizes after: ${json(after)}`);
    setForm((f) => ({ ...f, supported_frame_sizes: after }));
  };

  const field = (member: "manufacturer" | "model" | "serial") => (event: React.ChangeEvent<HTMLInputElement>) =>
    setForm((f) => ({ ...f, [member]: event.target.value }));

  if (loading) return <div className="content-wrapper">Loading cameras...</div>;

  const formatIcon = (value: string) => filmIconAsset(null, value, filmFormats);

  return (
    <div className="content-wrapper camera-manager">
      <ManagerHeader
        icon={ToolIcons.cameras}
        title="My Cameras"
        subtitle="Manage your camera database with film format compatibility."
        plural="Cameras"
        onExport={() => void transfer.exportPresets()}
        onImport={() => void transfer.importPresets()}
      />

      <div className="add-new-section">
        <FormHeading
          shownName={shownName}
          customName={customName}
          composedName={composedName}
          setCustomName={setCustomName}
          renaming={renaming}
          setRenaming={setRenaming}
          heading={editingId ? "Edit camera preset" : "Add a new camera"}
          editing={Boolean(editingId)}
          onCancelEdit={resetForm}
        />

        <div className="form-grid">
          <div>
            <div className="form-field">
              <label className="form-label-small" htmlFor="camera-manager-manufacturer">
                Manufacturer
              </label>
              <input
                id="camera-manager-manufacturer"
                className="form-input"
                placeholder="e.g., Nikon, Canon"
                value={form.manufacturer}
                onChange={field("manufacturer")}
              />
            </div>
            <div className="form-field">
              <label className="form-label-small" htmlFor="camera-manager-model">
                Model
              </label>
              <input
                id="camera-manager-model"
                className="form-input"
                placeholder="e.g., F3, AE-1"
                value={form.model}
                onChange={field("model")}
              />
            </div>
            <div className="form-field">
              <label className="form-label-small-optional" htmlFor="camera-manager-serial">
                Serial <span>(Optional)</span>
              </label>
              <input
                id="camera-manager-serial"
                className="form-input"
                placeholder="e.g., 2001234"
                value={form.serial}
                onChange={field("serial")}
              />
            </div>
          </div>
          <div>
            <div className="form-field">
              <span className="form-label-small">Film Format</span>
              <div className="button-grid">
                {filmFormats.map((format) => (
                  <button
                    key={format.value}
                    type="button"
                    className={`film-format-button${form.camera_type === format.value ? " active" : ""}`}
                    title={format.label}
                    aria-pressed={form.camera_type === format.value}
                    onClick={() => chooseType(format.value)}
                  >
                    <img className="film-format-icon" src={formatIcon(format.value)} alt="" />
                    <span className="film-format-text">{format.label}</span>
                  </button>
                ))}
              </div>
            </div>
            {frameOptions.length > 0 && (
              <div className="form-field">
                <span className="form-label-small">Supported Frame Sizes</span>
                <div className="frame-size-grid">
                  {frameOptions.map((option) => {
                    const active = form.supported_frame_sizes.includes(option.value);
                    return (
                      <button
                        key={option.value}
                        type="button"
                        className={`frame-size-button${active ? " active" : ""}`}
                        aria-pressed={active}
                        onClick={() => toggleSize(option.value)}
                      >
                        {option.label}
                      </button>
                    );
                  })}
                </div>
              </div>
            )}
            <label className="camera-manager__backs">
              <input
                type="checkbox"
                checked={form.interchangeable_backs}
                onChange={(event) => setForm((f) => ({ ...f, interchangeable_backs: event.target.checked }))}
              />
              Interchangeable backs
              <span className="camera-manager__backs-note">(the mobile app can park a roll and load another)</span>
            </label>
          </div>
        </div>

        <button type="button" className={`btn-add-update${editingId ? " update" : ""}`} onClick={() => void save()}>
          {editingId ? `Update ${shownName ?? "Camera"}` : `+ Add ${shownName ?? "Camera"}`}
        </button>
      </div>

      <div className="manage-section">
        <ManageHeader
          title={`Manage Existing Cameras (${listed.length})`}
          sort={sort}
          onSort={setSort}
          search={search}
          onSearch={setSearch}
          placeholder="Search cameras..."
        />
        <div className="manage-controls">
          {formatChips.length > 0 && (
            <ScrollableFilters
              filterGroups={[
                {
                  label: "Format",
                  options: formatChips.map((chip) => ({ ...chip, icon: formatIcon(chip.value) })),
                  selectedValues: formatFilter,
                  onToggle: (value) => setFormatFilter((set) => toggleValue(set, value)),
                  multiSelect: true,
                },
              ]}
              showClearButton={formatFilter.size > 0}
              onClearAll={() => {
                setFormatFilter(new Set());
                setSearch("");
              }}
            />
          )}
        </div>
        {presets.length === 0 ? (
          <div className="empty-state">No cameras saved yet. Add one above to get started!</div>
        ) : listed.length === 0 ? (
          <div className="empty-state">No cameras match your search.</div>
        ) : (
          <SectionedGrid
            sections={sections}
            keyOf={(p) => p.id}
            card={(preset) => (
              <PresetCard
                kind="camera"
                usageKey={cameraUsageKey(preset)}
                usage={usage}
                onTogglePin={(kind, key) => void togglePin(kind, key)}
                selected={selectedId === preset.id}
                onSelect={() => setSelectedId((id) => (id === preset.id ? null : preset.id))}
                title={preset.name}
                subtitle={cameraSubtitle(preset)}
                onEdit={edit}
                onDelete={askDelete}
              >
                {preset.supported_frame_sizes && preset.supported_frame_sizes.length > 0 && (
                  <div className="preset-card-frame-sizes">
                    Frame Sizes: {preset.supported_frame_sizes.map(cameraFrameSizeLabel).join(", ")}
                  </div>
                )}
              </PresetCard>
            )}
          />
        )}
      </div>

      <Modal
        isOpen={confirmOpen}
        onClose={() => setConfirmOpen(false)}
        title="Confirm Delete"
        className="modal-confirm manager-confirm-delete"
      >
        <p className="modal-message">{confirmMessage}</p>
        <div className="modal-actions">
          <button type="button" className="modal-button modal-button-secondary" onClick={() => setConfirmOpen(false)}>
            Cancel
          </button>
          <button type="button" className="modal-button modal-button-danger" onClick={() => void confirmDelete()}>
            Delete
          </button>
        </div>
      </Modal>
      <ImportConflictsModal {...transfer.conflicts} />
    </div>
  );
}
