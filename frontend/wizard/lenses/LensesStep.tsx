// Step 5 of the roll wizard, "Assign Lenses": no lens, one lens for every frame (with the
// "My Lenses" sidebar and the lens presets saved from the form), or a lens per frame on the
// full-window per-frame page. Hands one lensData record to the wizard.
import { useMemo, useRef, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { LensPreset } from "../../bridge/records";
import { FilmstripPage, type FilmstripResult } from "../../filmstrip/FilmstripPage";
import { lensIconForFocalLength } from "../../presets/presetIcons";
import { cameraDisplayName, cameraUsageKey } from "../../presets/usageKeys";
import { useUsageStore } from "../../presets/useUsageStore";
import { AlertModal, ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import type { FilmstripLens, LensAssignments, LensData, LensMode } from "../records";
import type { LensesStepProps } from "../stepProps";
import {
  formFromSingleLens,
  hasRequiredLensFields,
  isLensNumberText,
  isZoomRange,
  lensNameAfterChange,
  lensNameWhileNaming,
  normalizeLens,
  toFilmstripLens,
  toSingleLens,
  type LensForm,
  type LensType,
} from "./lensForm";
import { boxPresetRecord, continuePresetRecord, findDuplicatePreset, saveName, updateName } from "./lensPresets";
import { LensModeChoice } from "./LensModeChoice";
import { INITIAL_SIDEBAR, MyLensesSidebar, type SidebarState } from "./MyLensesSidebar";
import { SingleLensForm } from "./SingleLensForm";
import { useLensPresets } from "./useLensPresets";
import lensIcon from "../../assets/icons/lens.svg";
import lensUnselected from "../../assets/icons/lens-unselected.svg";
import multipleLenses from "../../assets/icons/multiple-lenses.svg";
import singleLensIcon from "../../assets/icons/single-lens.svg";
import "./LensesStep.css";

const NUMBER_MEMBERS: readonly (keyof LensForm)[] = ["focalMin", "focalMax", "apertureMax", "apertureMin"];
// The members whose change brings the suggested name back.
const NAMED_MEMBERS: readonly (keyof LensForm)[] = ["manufacturer", "model", "focalMin", "focalMax", "apertureMax", "apertureMin"];
// Keys of the per-frame page that a single lens makes stale.
const PER_FRAME_KEYS = ["filmstrip-lens-assignments", "filmstrip-available-lenses"];

function removePerFrameKeys() {
  try {
    for (const key of PER_FRAME_KEYS) window.localStorage.removeItem(key);
  } catch (error) {
    console.error("Failed to clear localStorage:", error);
  }
}

const nowIso = () => new Date().toISOString();

export function LensesStep({
  photos,
  cameraData,
  filmData,
  initialData,
  onBack,
  onComplete,
  transitionDirection,
  animateBottomNav,
}: LensesStepProps) {
  const { platform, log } = useShell();
  const { presets, setPresets } = useLensPresets();
  const { usage, togglePin } = useUsageStore();

  const [mode, setMode] = useState<LensMode>(initialData?.mode ?? "none");
  const [pageOpen, setPageOpen] = useState(initialData?.mode === "multiple");
  const [lensType, setLensType] = useState<LensType>(() =>
    isZoomRange(initialData?.singleLens?.focalMin, initialData?.singleLens?.focalMax) ? "zoom" : "prime",
  );
  const [form, setForm] = useState<LensForm>(() => formFromSingleLens(initialData?.singleLens));
  const [available, setAvailable] = useState<FilmstripLens[]>(initialData?.availableLenses ?? []);
  const [assignments, setAssignments] = useState<LensAssignments>(initialData?.lensAssignments ?? {});
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [selectedBeforeNaming, setSelectedBeforeNaming] = useState<string | null>(null);
  const [snapshot, setSnapshot] = useState<LensForm | null>(null);
  const [formChanged, setFormChanged] = useState(false);
  const [naming, setNaming] = useState(false);
  // The suggestion applies once when the step opens.
  const [lensName, setLensName] = useState(() => lensNameAfterChange("", form, lensType));
  const [alert, setAlert] = useState<string | null>(null);
  const [sidebar, setSidebar] = useState<SidebarState>(INITIAL_SIDEBAR);
  const [pendingUpdate, setPendingUpdate] = useState<{ record: LensPreset; handOver: LensData } | null>(null);
  const confirming = useRef(false);

  const cameraKey = useMemo(() => cameraUsageKey(cameraData), [cameraData]);
  const cameraName = useMemo(() => cameraDisplayName(cameraData), [cameraData]);
  const count = photos.length;

  const nameAfter = (next: LensForm, type: LensType, namedChange: boolean, namingOn = naming) => {
    let name = lensName;
    if (namedChange) name = lensNameAfterChange(name, next, type);
    if (namingOn) name = lensNameWhileNaming(name, next, type);
    return name;
  };

  const onField = (member: keyof LensForm, value: string) => {
    if (NUMBER_MEMBERS.includes(member) && !isLensNumberText(value)) return;
    const next = { ...form, [member]: value };
    setForm(next);
    const differs = snapshot ? value !== (snapshot[member] ?? "") : value.trim() !== "";
    if (differs) setFormChanged(true);
    setLensName(nameAfter(next, lensType, NAMED_MEMBERS.includes(member)));
  };

  const onType = (type: LensType) => {
    setLensType(type);
    setLensName(nameAfter(form, type, true));
  };

  const loadPreset = (id: string) => {
    const preset = presets.find((p) => p.id === id);
    if (!preset) return;
    const next: LensForm = {
      name: preset.lens_name || preset.name || "",
      lensName: preset.lens_name ?? "",
      manufacturer: preset.manufacturer ?? "",
      model: preset.model ?? "",
      focalMin: preset.focal_min ?? "",
      focalMax: preset.focal_max ?? "",
      apertureMax: preset.aperture_max ?? "",
      apertureMin: preset.aperture_min ?? "",
      lensSerial: preset.lens_serial ?? "",
    };
    const type: LensType = isZoomRange(next.focalMin, next.focalMax) ? "zoom" : "prime";
    const namedChange = NAMED_MEMBERS.some((member) => next[member] !== form[member]) || type !== lensType;
    setForm(next);
    setLensType(type);
    setSnapshot(next);
    setFormChanged(false);
    setSelectedId(id);
    setLensName(nameAfter(next, type, namedChange));
  };

  const savePreset = async (preset: LensPreset): Promise<LensPreset> => platform.invoke("save_lens_preset", { preset });

  const replaceInList = (oldId: string, stored: LensPreset) =>
    setPresets((list) => list.map((p) => (p.id === oldId ? stored : p)));

  const onUpdatePreset = async () => {
    if (!selectedId || !snapshot) return;
    const stored = presets.find((p) => p.id === selectedId);
    const now = nowIso();
    const record = boxPresetRecord(form, lensType, {
      id: selectedId,
      name: updateName(form),
      icon: stored?.icon || lensIconForFocalLength(form.focalMin),
      created: stored?.created || now,
      modified: now,
    });
    setPresets((list) => list.map((p) => (p.id === selectedId ? record : p)));
    setSnapshot(form);
    setFormChanged(false);
    try {
      const answer = await savePreset(record);
      // A renamed preset lives in another file now: later updates go to that one.
      replaceInList(selectedId, answer);
      setSelectedId(answer.id);
    } catch (error) {
      setAlert(`Failed to update lens preset: ${errorText(error)}`);
    }
  };

  const onSaveAsNew = () => {
    setNaming(true);
    setSelectedBeforeNaming(selectedId);
    setSelectedId(null);
    setLensName(lensNameWhileNaming(normalizeLens(form, lensType).name, form, lensType));
  };

  const onSaveLens = async () => {
    const now = nowIso();
    const record = boxPresetRecord(form, lensType, {
      id: `lens_${Date.now()}`,
      name: saveName(form, lensName),
      icon: lensIconForFocalLength(form.focalMin),
      created: now,
      modified: now,
    });
    setPresets((list) => [...list, record]);
    setSelectedId(record.id);
    setNaming(false);
    setLensName("");
    setFormChanged(false);
    try {
      const answer = await savePreset(record);
      // The stored id, so that an update of this preset rewrites its file.
      replaceInList(record.id, answer);
      setSelectedId((id) => (id === record.id ? answer.id : id));
    } catch (error) {
      setAlert(`Failed to save lens preset: ${errorText(error)}`);
    }
  };

  const onCancelNaming = () => {
    setNaming(false);
    setLensName("");
    setSelectedId(selectedBeforeNaming);
  };

  const failContinue = (error: unknown) => {
    void log.debugLog(`Failed to save lens preset: ${errorText(error)}`);
    setAlert(`Failed to save lens preset: ${errorText(error)}`);
  };

  const onContinue = async () => {
    if (mode !== "single") {
      onComplete({ mode, availableLenses: mode === "multiple" ? available : [], lensAssignments: mode === "multiple" ? assignments : {} });
      return;
    }
    setAvailable([]);
    setAssignments({});
    removePerFrameKeys();
    const lens = normalizeLens(form, lensType);
    const handOver: LensData = {
      mode: "single",
      singleLens: toSingleLens(lens, lensName),
      availableLenses: [],
      lensAssignments: {},
    };
    if (naming && lensName.trim()) {
      const now = new Date();
      const record = continuePresetRecord(lens, lensName, {
        id: String(now.getTime()),
        icon: lensIconForFocalLength(lens.focalMin),
        now: now.toISOString(),
      });
      const duplicate = findDuplicatePreset(presets, lensName, lens);
      if (duplicate) {
        setPendingUpdate({
          record: {
            ...record,
            id: duplicate.id,
            icon: duplicate.icon || lensIconForFocalLength(lens.focalMin),
            created: duplicate.created,
          },
          handOver,
        });
        return;
      }
      void log.debugLog(`Saving lens preset: ${lensName}`);
      try {
        await savePreset(record);
      } catch (error) {
        failContinue(error);
        return;
      }
    }
    onComplete(handOver);
  };

  const confirmUpdate = async () => {
    if (!pendingUpdate) return;
    confirming.current = true;
    const { record, handOver } = pendingUpdate;
    try {
      await savePreset(record);
    } catch (error) {
      failContinue(error);
      return;
    } finally {
      confirming.current = false;
    }
    onComplete(handOver);
  };

  const closeUpdateQuestion = () => {
    const pending = pendingUpdate;
    setPendingUpdate(null);
    // "Cancel" saves nothing and still hands the lens over.
    if (!confirming.current && pending) onComplete(pending.handOver);
  };

  const toMultipleFromSingle = () => {
    if (hasRequiredLensFields(form)) {
      const lens = normalizeLens(form, lensType);
      const rollLens = toFilmstripLens(lens, lensType, lensName || lens.name, lensIconForFocalLength(lens.focalMin));
      const everyFrame: LensAssignments = {};
      for (let index = 0; index < count; index += 1) everyFrame[String(index)] = { ...rollLens };
      setAvailable([rollLens]);
      setAssignments(everyFrame);
    } else {
      setAvailable([]);
      setAssignments({});
    }
    setMode("multiple");
    setPageOpen(true);
  };

  const openMultipleEmpty = () => {
    setAvailable([]);
    setAssignments({});
    setMode("multiple");
    setPageOpen(true);
  };

  const keep = (result: FilmstripResult) => {
    setAvailable(result.availableLenses);
    setAssignments(result.assignments);
    setPageOpen(false);
  };

  const rootClass =
    transitionDirection === "backward" ? "wizard-pane-enter-from-left" : "wizard-pane-enter-from-right";

  if (mode === "multiple" && pageOpen) {
    return (
      <div id="lenses-step-root" className={rootClass}>
        <FilmstripPage
          photos={photos}
          cameraData={cameraData}
          filmData={filmData}
          lensAssignments={assignments}
          availableLenses={available}
          onBack={(result) => {
            keep(result);
            setMode("none");
          }}
          onComplete={(result) => {
            keep(result);
            onComplete({ mode: "multiple", availableLenses: result.availableLenses, lensAssignments: result.assignments });
          }}
        />
      </div>
    );
  }

  const canContinue = mode !== "single" || hasRequiredLensFields(form);

  return (
    <div id="lenses-step-root" className={rootClass}>
      <div id="lenses-form-content">
        {mode === "none" ? (
          <>
            <div id="lenses-step-header">
              <div className="lenses-step__header-title">
                <img src={lensIcon} alt="" className="wizard-step-header-icon" />
                <div>
                  <h1 className="lenses-step__title">Assign Lenses</h1>
                  <p className="lenses-step__subtitle">Choose how you want to assign lens data</p>
                </div>
              </div>
            </div>
            <div id="lenses-form-body" className="is-choice">
              <LensModeChoice
                photoCount={count}
                onNone={() => setMode("none")}
                onSingle={() => {
                  setMode("single");
                  setPageOpen(false);
                }}
                onMultiple={openMultipleEmpty}
              />
            </div>
          </>
        ) : (
          <div id="lenses-form-body" className="is-single">
            <div id="lenses-single-mode-main-content">
              <div className="lens-sidebar-column">
                <MyLensesSidebar
                  presets={presets}
                  selectedId={selectedId}
                  usage={usage}
                  onTogglePin={(kind, key) => void togglePin(kind, key)}
                  cameraKey={cameraKey}
                  cameraName={cameraName}
                  state={sidebar}
                  setState={setSidebar}
                  onLoad={loadPreset}
                />
              </div>
              <div id="lens-right-content">
                <div id="lenses-step-header">
                  <div className="lenses-step__header-title">
                    <img src={lensIcon} alt="" className="wizard-step-header-icon" />
                    <h1 className="lenses-step__title">Assign Lenses</h1>
                  </div>
                  <div className="lenses-step__modes">
                    <button type="button" className="lenses-step__mode" onClick={() => setMode("none")}>
                      <img src={lensUnselected} alt="" />
                      No Lens Data
                    </button>
                    <button type="button" className="lenses-step__mode is-current" aria-current="true">
                      <img src={singleLensIcon} alt="" />
                      Single Lens
                    </button>
                    <button type="button" className="lenses-step__mode" onClick={toMultipleFromSingle}>
                      <img src={multipleLenses} alt="" />
                      Multiple Lenses
                    </button>
                  </div>
                </div>
                <div id="lens-form-scroll-container">
                  <SingleLensForm
                    form={form}
                    type={lensType}
                    onField={onField}
                    onType={onType}
                    showPresetBox={formChanged}
                    offerUpdate={snapshot !== null && !naming}
                    snapshotLoaded={snapshot !== null}
                    lensName={lensName}
                    onLensName={setLensName}
                    onUpdatePreset={() => void onUpdatePreset()}
                    onSaveAsNew={onSaveAsNew}
                    onSavePreset={() => void onSaveLens()}
                    onCancelNaming={onCancelNaming}
                  />
                </div>
              </div>
            </div>
          </div>
        )}
      </div>
      <div id="lenses-step-nav" className={animateBottomNav ? "wizard-bottom-nav" : undefined}>
        <button type="button" className="lenses-step__back" onClick={onBack}>
          ← Back to Camera
        </button>
        <button type="button" className="lenses-step__continue" disabled={!canContinue} onClick={() => void onContinue()}>
          {mode === "single" ? `Apply to All ${count} Frames →` : "Continue Without Lens Data →"}
        </button>
      </div>
      <AlertModal isOpen={alert !== null} onClose={() => setAlert(null)} title="Error" message={alert ?? ""} type="error" />
      <ConfirmModal
        isOpen={pendingUpdate !== null}
        onClose={closeUpdateQuestion}
        onConfirm={() => void confirmUpdate()}
        title="Update Existing Lens?"
        message={`A lens named "${lensName}" already exists in My Lenses. Update it?`}
        confirmText="Update"
        cancelText="Cancel"
      />
    </div>
  );
}
