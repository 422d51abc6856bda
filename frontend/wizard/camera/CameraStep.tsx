// Step 4: the camera of the roll. A saved camera is picked from "My Cameras" or typed in with
// its camera type and frame sizes; a camera changed by hand can update its preset or be saved
// as a new one.
import { useMemo, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { CameraPreset } from "../../bridge/records";
import { nowIso } from "../../presets/configStore";
import { cameraUsageKey } from "../../presets/usageKeys";
import { usePresetLibrary } from "../../presets/usePresetLibrary";
import { useUsageStore } from "../../ui/presets/useUsageStore";
import { useShell } from "../../ui/ShellContext";
import { EMPTY_CAMERA, type CameraData } from "../../models/records";
import { PresetActions } from "../shared/PresetActions";
import { PresetStep } from "../shared/PresetStep";
import { StepTextFields, type StepTextFieldSpec } from "../shared/StepTextFields";
import { usePendingUpdate } from "../shared/usePendingUpdate";
import type { CameraStepProps } from "../stepProps";
import {
  cameraForLoading,
  cameraNameAfterEdit,
  cameraNameForSaveAsNew,
  camerasForSidebar,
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
import { CameraTypeSection } from "./CameraTypeSection";
import { MyCamerasSidebar } from "./MyCamerasSidebar";
import "./camera.css";

const COMPONENT = "CameraStep";
const json = (value: unknown) => JSON.stringify(value);

const MAKE_AND_MODEL: readonly StepTextFieldSpec<CameraTextField>[] = [
  {
    field: "manufacturer",
    id: "camera-manufacturer-input",
    label: "Manufacturer",
    placeholder: "e.g., Canon, Nikon, Leica",
  },
  { field: "model", id: "camera-model-input", label: "Model", placeholder: "e.g., AE-1, F3, M6" },
];
const SERIAL: readonly StepTextFieldSpec<CameraTextField>[] = [
  {
    field: "serial",
    id: "camera-serial-input",
    boxId: "camera-serial-field",
    label: "Serial Number",
    optional: true,
    placeholder: "e.g., 123456, ABC123",
  },
];

export function CameraStep({
  initialData,
  selectedFilmFormat,
  onBack,
  onComplete,
  transitionDirection = "forward",
  animateSidebar = false,
  animateBottomNav = false,
}: CameraStepProps) {
  const { log } = useShell();
  const info = (text: string) => void log.debugLogInfo(COMPONENT, text);
  const { usage, togglePin } = useUsageStore();

  // The presets as stored; the form works with their reduced formats, My Cameras with its own.
  const { presets: storedCameras, save: storeCamera } = usePresetLibrary("camera", {
    component: COMPONENT,
    onLoaded: (raw) => {
      void log.debugLogInfo(COMPONENT, `Raw presets loaded: ${json(raw)}`);
      // Older presets keep main format and frame size in one key; the step works with the main one.
      const cleaned = reduceCameraPresets(raw);
      void log.debugLogInfo(COMPONENT, `Cleaned presets: ${json(cleaned)}`);
    },
  });
  const cameraPresets = useMemo(() => reduceCameraPresets(storedCameras), [storedCameras]);
  const sidebarCameras = useMemo(() => camerasForSidebar(storedCameras), [storedCameras]);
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
  const question = usePendingUpdate<CameraPreset>();
  const [error, setError] = useState<string | null>(null);

  const showError = (message: string) => setError(message);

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
      // The list shows the change only once it is stored.
      const stored = await storeCamera(updated);
      info(`✅ Preset saved to backend: ${json(stored)}`);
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
      const stored = await storeCamera(sent);
      console.log("✅ New preset saved to backend:", stored);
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
      await storeCamera(preset);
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
          question.ask(name, preparedCameraUpdate(match, name, form, nowIso()));
          return;
        }
        if (!(await saveOnContinue(continueCameraPreset(name, form, Date.now(), nowIso())))) return;
      }
      onComplete(form);
    } catch (error) {
      log.reportError(COMPONENT, "Unexpected error in handleContinue:", error);
      void log.debugLog(`Unexpected error in handleContinue: ${errorText(error)}`);
      showError(`Unexpected error: ${errorText(error)}`);
    }
  };

  const confirmUpdate = async () => {
    const preset = question.take();
    if (preset && (await saveOnContinue(preset))) onComplete(form);
  };

  const sidebar = (
    <MyCamerasSidebar
      cameraPresets={sidebarCameras}
      selectedCameraId={selectedCameraId}
      selectedFilmFormat={selectedFilmFormat}
      usage={usage}
      onTogglePin={(kind, key) => void togglePin(kind, key)}
      onLoadCamera={(preset) => loadCamera(cameraPresets.find((p) => p.id === preset.id) ?? preset)}
      animate={animateSidebar}
    />
  );

  return (
    <PresetStep
      kind="camera"
      hasPresets={cameraPresets.length > 0}
      sidebar={sidebar}
      transitionDirection={transitionDirection}
      animateBottomNav={animateBottomNav}
      onBack={onBack}
      continueEnabled={canContinueCamera(form)}
      onContinue={() => void onContinue()}
      question={question}
      onConfirmUpdate={() => void confirmUpdate()}
      error={error}
      onCloseError={() => setError(null)}
    >
      <div id="camera-form-row-1">
        <StepTextFields fields={MAKE_AND_MODEL} values={form} onEdit={editText} />
      </div>
      <StepTextFields fields={SERIAL} values={form} onEdit={editText} />
      <CameraTypeSection
        cameraType={form.camera_type}
        frameSizes={form.supported_frame_sizes}
        onChooseType={chooseType}
        onToggleSize={toggleSize}
      />
      {isModified && (
        <PresetActions
          id="camera-preset-management"
          noun="Camera"
          offerUpdate={loadedCamera !== null && !saveAsNew}
          busy={saving}
          onUpdate={() => void updatePreset()}
          onStartSaveAsNew={startSaveAsNew}
          nameInputId="camera-preset-name-input"
          name={cameraPresetName}
          onName={setCameraPresetName}
          saveLabel="Save as New Camera"
          saveDisabled={saving}
          onSave={() => void saveAsNewCamera()}
          onCancel={loadedCamera ? cancelSaveAsNew : undefined}
        />
      )}
    </PresetStep>
  );
}
