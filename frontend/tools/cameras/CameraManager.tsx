// The "Cameras" tab of the tools view: the user's camera presets with their film format, the
// frame sizes they take and whether they take interchangeable backs.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { errorText } from "../../bridge/platform";
import type { CameraPreset } from "../../bridge/records";
import { getCurrentConfig } from "../../presets/configStore";
import type { FilmFormatOption, FrameSizeOption } from "../../presets/filmConstants";
import { getFrameSizeOptions, loadFrameSizeConfig } from "../../presets/frameSizeConfig";
import { filmIconAsset } from "../../presets/presetIcons";
import { CAMERA_KIND } from "../../presets/presetKinds";
import { cameraSearchFields } from "../../presets/presetSearch";
import { Modal } from "../../ui/dialogs/Modal";
import { PressedButton } from "../../ui/PressedButton";
import { usePageEvent, useShell } from "../../ui/ShellContext";
import type { ShowAlert } from "../../ui/dialogs/alerts";
import { ImportConflictsModal } from "../../ui/importConflicts/ImportConflictsModal";
import { AddUpdateButton } from "../managers/AddUpdateButton";
import { chipGroups } from "../managers/chipGroups";
import { ManagerForm } from "../managers/ManagerForm";
import { ManageSection } from "../managers/ManageSection";
import { TextField } from "../../ui/TextField";
import { CAMERA_TRANSFER } from "../managers/transferTexts";
import { usePresetManager, type ChosenChips } from "../managers/usePresetManager";
import { useVisibleAgain } from "../managers/useVisibleAgain";
import {
  cameraFormatChips,
  cameraFormOf,
  cameraFrameSizeLabel,
  cameraPresetToSave,
  cameraSubtitle,
  composedCameraName,
  customNameOf,
  duplicateCamera,
  EMPTY_CAMERA_FORM,
  shownCameraName,
  toggleFrameSize,
} from "./cameraManagerRules";
import "../managers/managers.css";
import "./CameraManager.css";

export interface CameraManagerProps {
  onShowAlert: ShowAlert;
}

const COMPONENT = "CameraManager";
const json = (value: unknown) => JSON.stringify(value);
const FORMAT = "Format";

const TEXT_FIELDS: readonly {
  member: "manufacturer" | "model" | "serial";
  label: ReactNode;
  optional?: boolean;
  placeholder: string;
}[] = [
  { member: "manufacturer", label: "Manufacturer", placeholder: "e.g., Nikon, Canon" },
  { member: "model", label: "Model", placeholder: "e.g., F3, AE-1" },
  {
    member: "serial",
    label: (
      <>
        Serial <span>(Optional)</span>
      </>
    ),
    optional: true,
    placeholder: "e.g., 2001234",
  },
];

const passesFilters = (p: CameraPreset, chosen: ChosenChips) =>
  chosen[FORMAT].size === 0 || (!!p.film_format && chosen[FORMAT].has(p.film_format));

const searchLines = (listed: CameraPreset[], presets: CameraPreset[], search: string) => {
  const formats = [...new Set(presets.map((p) => p.film_format).filter((f): f is string => !!f))];
  return [
    `Available film_format values in presets: ${json(formats)}`,
    ...listed.map((p) => `Preset "${p.name}" matches filter "${search}"`),
  ];
};

export function CameraManager({ onShowAlert }: CameraManagerProps) {
  const { platform, log } = useShell();
  const info = useCallback((text: string) => void log.debugLogInfo(COMPONENT, text), [log]);
  const [filmFormats, setFilmFormats] = useState<FilmFormatOption[]>([]);
  const [frameOptions, setFrameOptions] = useState<FrameSizeOption[]>([]);

  const manager = usePresetManager({
    traits: CAMERA_KIND,
    transfer: CAMERA_TRANSFER,
    component: COMPONENT,
    onShowAlert,
    emptyForm: EMPTY_CAMERA_FORM,
    searchFields: cameraSearchFields,
    filterGroups: [FORMAT],
    passesFilters,
    searchLines,
    onLoaded: (loaded) => {
      info(`Loaded ${loaded.length} camera presets`);
      loaded.forEach((p, i) =>
        info(`Preset ${i + 1}: ${p.name} - ${p.film_format} - Frame sizes: ${json(p.supported_frame_sizes)}`),
      );
      info("Camera presets loaded successfully");
    },
  });
  const { presets, loading } = manager.library;
  const { form, setForm, editingId, customName } = manager;

  const loadFilmFormats = useCallback(
    async (verb = "Loaded") => {
      const { filmFormats: formats } = await getCurrentConfig(platform);
      setFilmFormats(formats);
      info(`${verb} ${formats.length} film formats: ${json(formats.map((f) => f.label))}`);
    },
    [platform, info],
  );

  useEffect(() => {
    void loadFilmFormats();
  }, [loadFilmFormats]);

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
        log.reportError(COMPONENT, "Failed to refresh camera configurations:", error);
      }
    })();
  });

  const formatChips = useMemo(() => cameraFormatChips(presets, filmFormats), [presets, filmFormats]);

  const shownName = shownCameraName(customName, form);
  const composedName = composedCameraName(form);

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
    if (manager.repeatsStored(() => duplicateCamera(form, presets))) return;
    const preset = cameraPresetToSave(form, name, manager.editing, new Date());
    info(`Preset object to save: ${JSON.stringify(preset, null, 2)}`);
    const stored = await manager.submit(preset, (error, action) => {
      const text = `Failed to ${action} camera preset: ${errorText(error)}`;
      void log.debugLogError(COMPONENT, text);
      void log.debugLog(text);
    });
    if (!stored) return;
    info("Camera preset saved successfully to backend");
    void log.debugLog("Camera preset saved successfully");
    info("Form reset and editing state cleared");
  };

  const edit = () => {
    info("Starting camera edit process");
    const preset = manager.selected;
    if (!preset) {
      void log.debugLogWarning("Edit failed: Preset not found");
      return;
    }
    info(`Editing preset: ${preset.name} (${preset.id})`);
    info(`Preset data: ${JSON.stringify(preset, null, 2)}`);
    info(`Parsed camera type: ${preset.film_format ?? ""}`);
    info(`Loading supported frame sizes: ${json(preset.supported_frame_sizes)}`);
    const custom = customNameOf(preset);
    manager.startEdit(preset, cameraFormOf(preset), custom);
    info(custom ? `Using custom name: ${custom}` : `Using auto-generated name: ${preset.manufacturer} ${preset.model}`);
    info("Camera edit form populated successfully");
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

  if (loading) return <div className="content-wrapper">Loading cameras...</div>;

  const formatIcon = (value: string) => filmIconAsset(null, value, filmFormats);

  return (
    <div className="content-wrapper camera-manager">
      <ManagerForm manager={manager} shownName={shownName} composedName={composedName}>
        <div className="form-grid">
          <div>
            {TEXT_FIELDS.map(({ member, ...shown }) => (
              <TextField
                key={member}
                className="form-field"
                id={`camera-manager-${member}`}
                {...shown}
                value={form[member]}
                onChange={(value) => setForm((f) => ({ ...f, [member]: value }))}
              />
            ))}
          </div>
          <div>
            <div className="form-field">
              <span className="form-label-small">Film Format</span>
              <div className="button-grid">
                {filmFormats.map((format) => (
                  <PressedButton
                    key={format.value}
                    className="film-format-button"
                    pressedClassName="active"
                    title={format.label}
                    pressed={form.camera_type === format.value}
                    onClick={() => chooseType(format.value)}
                  >
                    <img className="film-format-icon" src={formatIcon(format.value)} alt="" />
                    <span className="film-format-text">{format.label}</span>
                  </PressedButton>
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

        <AddUpdateButton manager={manager} name={shownName} onClick={() => void save()} />
      </ManagerForm>

      <ManageSection
        manager={manager}
        filterGroups={chipGroups(manager, [
          {
            label: FORMAT,
            options: formatChips.map((chip) => ({ ...chip, icon: formatIcon(chip.value) })),
            multiSelect: true,
          },
        ])}
        showClearButton={manager.anyChosen}
        onEdit={edit}
        face={(preset) => ({
          title: preset.name,
          subtitle: cameraSubtitle(preset),
          children: preset.supported_frame_sizes && preset.supported_frame_sizes.length > 0 && (
            <div className="preset-card-frame-sizes">
              Frame Sizes: {preset.supported_frame_sizes.map(cameraFrameSizeLabel).join(", ")}
            </div>
          ),
        })}
      />

      <Modal
        isOpen={manager.confirm.open}
        onClose={manager.confirm.close}
        title="Confirm Delete"
        className="modal-confirm manager-confirm-delete"
      >
        <p className="modal-message">{manager.confirm.message}</p>
        <div className="modal-actions">
          <button type="button" className="modal-button modal-button-secondary" onClick={manager.confirm.close}>
            Cancel
          </button>
          <button
            type="button"
            className="modal-button modal-button-danger"
            onClick={() => void manager.confirm.confirmDelete()}
          >
            Delete
          </button>
        </div>
      </Modal>
      <ImportConflictsModal {...manager.transfer.conflicts} />
    </div>
  );
}
