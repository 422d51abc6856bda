// Step 4: the camera of the roll. A saved camera is picked from "My Cameras" or typed in with
// its camera type and frame sizes; a camera changed by hand can update its preset or be saved
// as a new one.
import { useEffect, useState } from "react";
import camerasIcon from "../../assets/icons/cameras.svg";
import { errorText } from "../../bridge/platform";
import type { CameraPreset } from "../../bridge/records";
import { nowIso } from "../../presets/configStore";
import { DEFAULT_FILM_FORMATS, defaultFrameSizesFor } from "../../presets/filmConstants";
import { filmIconAsset, GENERIC_FILM_ASSET } from "../../presets/presetIcons";
import { cameraUsageKey } from "../../presets/usageKeys";
import { useUsageStore } from "../../presets/useUsageStore";
import { AlertModal, ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import { EMPTY_CAMERA, type CameraData } from "../records";
import { StepLayout } from "../shared/StepLayout";
import type { CameraStepProps } from "../stepProps";
import {
  CAMERA_TYPES,
  cameraForLoading,
  cameraNameAfterEdit,
  cameraNameForSaveAsNew,
  cameraTextMarksModified,
  canContinueCamera,
  continueCameraPreset,
  findMatchingCamera,
  formOfCamera,
  newCameraPreset,
  pendingCameraPreset as preparedCameraUpdate,
  reduceCameraPresets,
  toggleFrameSize,
  updatedCameraPreset,
  type CameraEdit,
  type CameraTextField,
} from "./cameraRules";
import { MyCamerasSidebar } from "./MyCamerasSidebar";
import "./camera.css";

const COMPONENT = "CameraStep";
const json = (value: unknown) => JSON.stringify(value);

export function CameraStep({
  initialData,
  selectedFilmFormat,
  onBack,
  onComplete,
  transitionDirection = "forward",
  animateSidebar = false,
  animateBottomNav = false,
}: CameraStepProps) {
  const { platform, log } = useShell();
  const info = (text: string) => void log.debugLogInfo(COMPONENT, text);
  const { usage, togglePin } = useUsageStore();

  const [cameraPresets, setCameraPresets] = useState<CameraPreset[]>([]);
  const [form, setForm] = useState<CameraData>(() => {
    const start = initialData ?? EMPTY_CAMERA;
    return { ...start, supported_frame_sizes: [...start.supported_frame_sizes] };
  });
  const [loadedCamera, setLoadedCamera] = useState<CameraPreset | null>(null);
  const [selectedCameraId, setSelectedCameraId] = useState<string | null>(null);
  const [isModified, setIsModified] = useState(false);
  const [saveAsNew, setSaveAsNew] = useState(false);
  const [cameraPresetName, setCameraPresetName] = useState("");
  const [saving, setSaving] = useState(false);
  const [pendingCameraName, setPendingCameraName] = useState("");
  const [pendingCameraPreset, setPendingCameraPreset] = useState<CameraPreset | null>(null);
  const [updateQuestionOpen, setUpdateQuestionOpen] = useState(false);
  const [errorMessage, setErrorMessage] = useState("");
  const [errorOpen, setErrorOpen] = useState(false);

  useEffect(() => {
    let shown = true;
    platform.invoke("load_camera_presets", {}).then(
      (raw) => {
        if (!shown) return;
        void log.debugLogInfo(COMPONENT, `Raw presets loaded: ${json(raw)}`);
        // Older presets keep main format and frame size in one key; the step works with the main one.
        const cleaned = reduceCameraPresets(raw);
        void log.debugLogInfo(COMPONENT, `Cleaned presets: ${json(cleaned)}`);
        setCameraPresets(cleaned);
      },
      (error) => console.error("Failed to load camera presets:", errorText(error)),
    );
    return () => {
      shown = false;
    };
  }, [platform, log]);

  const showError = (message: string) => {
    setErrorMessage(message);
    setErrorOpen(true);
  };

  const loadCamera = (preset: CameraPreset) => {
    info(`Preset clicked: ${json(preset)}`);
    const loaded = cameraForLoading(preset);
    info(`cameraType: ${loaded.cameraType}`);
    info(`supportedFrameSizes: ${json(preset.supported_frame_sizes)}`);
    if (loaded.usedFallback) info(`Using fallback supportedFrameSizes: ${json(loaded.frameSizes)}`);
    info(`Final presetData: ${json(loaded.preset)}`);
    setLoadedCamera(loaded.preset);
    setForm(formOfCamera(loaded));
    setSelectedCameraId(preset.id);
    setIsModified(false);
    setSaveAsNew(false);
    setCameraPresetName("");
  };

  /** Every edit: the new form, then the name rules on it. */
  const applyEdit = (edit: CameraEdit, next: CameraData, marksModified: boolean) => {
    setForm(next);
    if (marksModified) setIsModified(true);
    const renamed = cameraNameAfterEdit(edit, next, saveAsNew);
    if (renamed !== null) setCameraPresetName(renamed);
  };

  const editText = (field: CameraTextField, value: string) =>
    applyEdit(field, { ...form, [field]: value }, cameraTextMarksModified(field, value, loadedCamera));

  // A camera type has its own frame sizes: choosing one starts the sizes afresh.
  const chooseType = (value: string) =>
    applyEdit("camera_type", { ...form, camera_type: value, supported_frame_sizes: [] }, true);

  const toggleSize = (value: string) =>
    applyEdit(
      "supported_frame_sizes",
      { ...form, supported_frame_sizes: toggleFrameSize(form.supported_frame_sizes, value) },
      true,
    );

  const updatePreset = async () => {
    if (!loadedCamera) return;
    const updated = updatedCameraPreset(loadedCamera, form, cameraPresets, nowIso());
    info(`camera.supported_frame_sizes: ${json(form.supported_frame_sizes)}`);
    info(`updatedPreset.supported_frame_sizes: ${json(updated.supported_frame_sizes)}`);
    setSaving(true);
    try {
      const stored = await platform.invoke("save_camera_preset", { preset: updated });
      info(`✅ Preset saved to backend: ${json(stored)}`);
      // The list shows the change only once it is stored.
      setCameraPresets((list) => list.map((p) => (p.id === updated.id ? reduceCameraPresets([stored])[0] : p)));
      setLoadedCamera(stored);
      setIsModified(false);
      console.log("Preset updated:", stored);
    } catch (error) {
      void log.debugLogError(COMPONENT, `❌ Failed to save preset to backend: ${errorText(error)}`);
      showError(`Failed to update preset: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const startSaveAsNew = () => {
    // The mode renames at once: the short name gives way to the composed one.
    setCameraPresetName(cameraNameForSaveAsNew(form));
    setSaveAsNew(true);
    setSelectedCameraId(null);
  };

  const saveAsNewCamera = async () => {
    const sent = newCameraPreset(cameraPresetName, form, Date.now(), nowIso());
    setSaving(true);
    try {
      const stored = await platform.invoke("save_camera_preset", { preset: sent });
      console.log("✅ New preset saved to backend:", stored);
      setCameraPresets((list) => [...list, ...reduceCameraPresets([stored])]);
      setSelectedCameraId(stored.id);
      setSaveAsNew(false);
      setCameraPresetName("");
      console.log("New preset saved:", stored);
    } catch (error) {
      console.error("❌ Failed to save new preset to backend:", errorText(error));
      void log.debugLogError(COMPONENT, `❌ Failed to save new preset to backend: ${errorText(error)}`);
      showError(`Failed to save new preset: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const cancelSaveAsNew = () => {
    setSaveAsNew(false);
    setCameraPresetName("");
    setSelectedCameraId(loadedCamera?.id ?? null);
  };

  /** Saves on Continue; false when the save failed and the step must stay. */
  const saveOnContinue = async (preset: CameraPreset): Promise<boolean> => {
    try {
      await log.debugLog(`Saving camera preset: ${preset.name}`);
      await platform.invoke("save_camera_preset", { preset });
      console.log("Saved camera preset:", preset.name);
      return true;
    } catch (error) {
      console.error("Failed to save camera preset:", errorText(error));
      void log.debugLog(`Failed to save camera preset: ${errorText(error)}`);
      showError(`Failed to save camera preset: ${errorText(error)}`);
      return false;
    }
  };

  const onContinue = async () => {
    try {
      if (saveAsNew && cameraPresetName.trim() !== "") {
        const name = cameraPresetName;
        const match = findMatchingCamera(cameraPresets, name, form, cameraUsageKey);
        if (match) {
          // Continue waits for the answer: "Update" saves and moves on, "Cancel" stays.
          setPendingCameraName(name);
          setPendingCameraPreset(preparedCameraUpdate(match, name, form, nowIso()));
          setUpdateQuestionOpen(true);
          return;
        }
        if (!(await saveOnContinue(continueCameraPreset(name, form, Date.now(), nowIso())))) return;
      }
      onComplete(form);
    } catch (error) {
      console.error("Unexpected error in handleContinue:", errorText(error));
      void log.debugLog(`Unexpected error in handleContinue: ${errorText(error)}`);
      showError(`Unexpected error: ${errorText(error)}`);
    }
  };

  const confirmUpdate = async () => {
    const preset = pendingCameraPreset;
    setPendingCameraPreset(null);
    if (preset && (await saveOnContinue(preset))) onComplete(form);
  };

  const frameSizes = form.camera_type ? defaultFrameSizesFor(form.camera_type) : [];
  const heading = cameraPresets.length > 0 ? "Camera Information" : "Enter Camera Details";
  const sidebar = (
    <MyCamerasSidebar
      cameraPresets={cameraPresets}
      selectedCameraId={selectedCameraId}
      selectedFilmFormat={selectedFilmFormat}
      usage={usage}
      onTogglePin={(kind, key) => void togglePin(kind, key)}
      onLoadCamera={loadCamera}
      animate={animateSidebar}
    />
  );

  return (
    <StepLayout
      prefix="camera"
      sidebar={sidebar}
      headerIcon={camerasIcon}
      headerIconAlt="cameras"
      title="Select Camera"
      subtitle="Choose the camera you used for this roll"
      transitionDirection={transitionDirection}
      animateBottomNav={animateBottomNav}
      backLabel="← Back to Film"
      onBack={onBack}
      continueLabel="Continue to Lenses →"
      continueEnabled={canContinueCamera(form)}
      onContinue={() => void onContinue()}
    >
      <div id="camera-manual-entry-form" className="wizard-form-card">
        <h3 className="wizard-form-card__heading">
          <img src={camerasIcon} alt="" />
          {heading}
        </h3>
        <div id="camera-form-row-1">
          <div className="form-field">
            <label className="form-label" htmlFor="camera-manufacturer-input">
              Manufacturer
            </label>
            <input
              id="camera-manufacturer-input"
              className="form-input"
              type="text"
              placeholder="e.g., Canon, Nikon, Leica"
              value={form.manufacturer}
              onChange={(event) => editText("manufacturer", event.target.value)}
            />
          </div>
          <div className="form-field">
            <label className="form-label" htmlFor="camera-model-input">
              Model
            </label>
            <input
              id="camera-model-input"
              className="form-input"
              type="text"
              placeholder="e.g., AE-1, F3, M6"
              value={form.model}
              onChange={(event) => editText("model", event.target.value)}
            />
          </div>
        </div>
        <div id="camera-serial-field" className="form-field">
          <label className="form-label-optional" htmlFor="camera-serial-input">
            Serial Number <span>(Optional)</span>
          </label>
          <input
            id="camera-serial-input"
            className="form-input"
            type="text"
            placeholder="e.g., 123456, ABC123"
            value={form.serial}
            onChange={(event) => editText("serial", event.target.value)}
          />
        </div>
        <div id="camera-format-compatibility-section">
          <h4 className="camera-section-heading">
            <img src={GENERIC_FILM_ASSET} alt="" />
            Camera Type &amp; Frame Sizes
          </h4>
          <div id="camera-type-selection">
            <span className="form-label-small">Camera Type</span>
            <div id="camera-type-grid">
              {CAMERA_TYPES.map((type) => {
                const chosen = form.camera_type === type.value;
                return (
                  <button
                    key={type.value}
                    type="button"
                    className={`camera-type-option${chosen ? " camera-type-option--selected" : ""}`}
                    aria-pressed={chosen}
                    onClick={() => chooseType(type.value)}
                  >
                    <img
                      className="camera-type-option__icon"
                      src={filmIconAsset(null, type.value, DEFAULT_FILM_FORMATS)}
                      alt=""
                    />
                    <span>{type.label}</span>
                  </button>
                );
              })}
            </div>
          </div>
          {form.camera_type !== "" && (
            <div id="camera-frame-size-selection">
              <span className="form-label-small-optional">
                Supported Frame Sizes <span>(Optional)</span>
              </span>
              <div id="camera-frame-size-grid">
                {frameSizes.map((size) => {
                  const lit = form.supported_frame_sizes.includes(size.value);
                  return (
                    <button
                      key={size.value}
                      type="button"
                      className={`camera-frame-size-option${lit ? " camera-frame-size-option--selected" : ""}`}
                      aria-pressed={lit}
                      onClick={() => toggleSize(size.value)}
                    >
                      {size.label}
                    </button>
                  );
                })}
              </div>
            </div>
          )}
        </div>
        {isModified && (
          <div id="camera-preset-management" className="wizard-preset-actions">
            {loadedCamera && !saveAsNew ? (
              <>
                <button
                  type="button"
                  className="wizard-preset-button wizard-preset-button--update"
                  disabled={saving}
                  onClick={() => void updatePreset()}
                >
                  Update Camera Preset
                </button>
                <button type="button" className="wizard-preset-button wizard-preset-button--new" onClick={startSaveAsNew}>
                  Save as New Camera
                </button>
              </>
            ) : (
              <>
                <label className="wizard-preset-actions__label" htmlFor="camera-preset-name-input">
                  Camera Name:
                </label>
                <input
                  id="camera-preset-name-input"
                  className="form-input wizard-preset-actions__name"
                  type="text"
                  placeholder="Camera name"
                  value={cameraPresetName}
                  onChange={(event) => setCameraPresetName(event.target.value)}
                />
                <button
                  type="button"
                  className="wizard-preset-button wizard-preset-button--new"
                  disabled={saving}
                  onClick={() => void saveAsNewCamera()}
                >
                  Save as New Camera
                </button>
                {loadedCamera && (
                  <button
                    type="button"
                    className="wizard-preset-button wizard-preset-button--cancel"
                    onClick={cancelSaveAsNew}
                  >
                    Cancel
                  </button>
                )}
              </>
            )}
          </div>
        )}
      </div>
      <ConfirmModal
        isOpen={updateQuestionOpen}
        onClose={() => setUpdateQuestionOpen(false)}
        onConfirm={() => void confirmUpdate()}
        title="Update Existing Camera?"
        message={`A camera named "${pendingCameraName}" already exists in My Cameras. Update it?`}
        confirmText="Update"
        cancelText="Cancel"
      />
      <AlertModal
        isOpen={errorOpen}
        onClose={() => setErrorOpen(false)}
        title="Error"
        message={errorMessage}
        buttonText="OK"
        type="error"
      />
    </StepLayout>
  );
}
