// Step 5 of the roll wizard, "Assign Lenses": no lens, one lens for every frame (with the
// "My Lenses" sidebar and the lens presets saved from the form), or a lens per frame on the
// full-window per-frame page. Hands one lensData record to the wizard.
import { useMemo, useRef, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { LensPreset } from "../../bridge/records";
import { FilmstripPage, type FilmstripResult } from "./filmstrip/FilmstripPage";
import { ASSIGNMENTS_KEY, ASSIGNMENTS_ROLL_KEY } from "./filmstrip/filmstripStorage";
import { matchAssignmentsToRoll } from "./filmstrip/rollAssignments";
import { lensIconForFocalLength } from "../../presets/presetIcons";
import { cameraDisplayName, cameraUsageKey } from "../../presets/usageKeys";
import { usePresetLibrary } from "../../presets/usePresetLibrary";
import { useUsageStore } from "../../ui/presets/useUsageStore";
import type { DebugLogClient } from "../../lib/debugLogClient";
import { useShell } from "../../ui/ShellContext";
import type { FilmstripLens, LensAssignments, LensData, LensMode } from "../../models/records";
import { ErrorAlert, UpdateQuestion } from "../shared/StepDialogs";
import type { LensesStepProps } from "../stepProps";
import {
  formFromPreset,
  formFromSingleLens,
  hasRequiredLensFields,
  lensNumberRefusals,
  isZoomRange,
  lensNameAfterChange,
  lensNameWhileNaming,
  normalizeLens,
  suggestedLensName,
  toFilmstripLens,
  toSingleLens,
  type LensForm,
  type LensType,
} from "../../lib/lensForm";
import { boxPresetRecord, continuePresetRecord, findDuplicatePreset, saveName, updateName } from "./lensPresets";
import { LensModeChoice } from "./LensModeChoice";
import { INITIAL_SIDEBAR, MyLensesSidebar, type SidebarState } from "./MyLensesSidebar";
import { SingleLensForm } from "./SingleLensForm";
import lensIcon from "../../assets/icons/lens.svg";
import lensUnselected from "../../assets/icons/lens-unselected.svg";
import multipleLenses from "../../assets/icons/multiple-lenses.svg";
import singleLensIcon from "../../assets/icons/single-lens.svg";
import "./LensesStep.css";

// The members whose change brings the suggested name back.
const NAMED_MEMBERS: readonly (keyof LensForm)[] = [
  "manufacturer",
  "model",
  "focalMin",
  "focalMax",
  "apertureMax",
  "apertureMin",
];
// Keys of the per-frame page that a single lens makes stale.
const PER_FRAME_KEYS = [ASSIGNMENTS_KEY, ASSIGNMENTS_ROLL_KEY, "filmstrip-available-lenses"];

function removePerFrameKeys(log: Pick<DebugLogClient, "reportError">) {
  try {
    for (const key of PER_FRAME_KEYS) window.localStorage.removeItem(key);
  } catch (error) {
    log.reportError("LensesStep", "Failed to clear localStorage:", error);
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
  const { log } = useShell();
  const { presets, save: savePreset } = usePresetLibrary("lens", { component: "LensesStep" });
  const { usage, togglePin } = useUsageStore();

  const [mode, setMode] = useState<LensMode>(initialData?.mode ?? "none");
  const [pageOpen, setPageOpen] = useState(initialData?.mode === "multiple");
  const [lensType, setLensType] = useState<LensType>(() =>
    isZoomRange(initialData?.singleLens?.focalMin, initialData?.singleLens?.focalMax) ? "zoom" : "prime",
  );
  const [form, setForm] = useState<LensForm>(() => formFromSingleLens(initialData?.singleLens));
  const [available, setAvailable] = useState<FilmstripLens[]>(initialData?.availableLenses ?? []);
  // The handed-back assignments count the frames of the roll they were given on, which may
  // have been chosen again since: each photo takes back its own lens by its path.
  const [handedBack] = useState(() =>
    matchAssignmentsToRoll(initialData?.lensAssignments, initialData?.assignmentsRoll, photos),
  );
  const [assignments, setAssignments] = useState<LensAssignments>(handedBack.assignments);
  const [droppedAssignments, setDroppedAssignments] = useState(handedBack.match === "untold");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [selectedBeforeNaming, setSelectedBeforeNaming] = useState<string | null>(null);
  const [snapshot, setSnapshot] = useState<LensForm | null>(null);
  const [formChanged, setFormChanged] = useState(false);
  const [naming, setNaming] = useState(false);
  // The suggestion applies once when the step opens; a lens handed back under a name of its
  // own (a typed one) keeps it, so that going back and on again does not rename it.
  const [lensName, setLensName] = useState(
    () => initialData?.singleLens?.presetName || suggestedLensName(form, lensType),
  );
  const [alert, setAlert] = useState<string | null>(null);
  const [sidebar, setSidebar] = useState<SidebarState>(INITIAL_SIDEBAR);
  const [pendingUpdate, setPendingUpdate] = useState<{ record: LensPreset; handOver: LensData } | null>(null);
  const confirming = useRef(false);

  const cameraKey = useMemo(() => cameraUsageKey(cameraData), [cameraData]);
  const cameraName = useMemo(() => cameraDisplayName(cameraData), [cameraData]);
  const count = photos.length;

  const nameAfter = (next: LensForm, type: LensType, namedChange: boolean) => {
    let name = lensName;
    if (namedChange) name = lensNameAfterChange(name, { form, type: lensType }, next, type);
    if (naming) name = lensNameWhileNaming(name, next, type);
    return name;
  };

  const onField = (member: keyof LensForm, value: string) => {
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
    const next = formFromPreset(preset);
    const type: LensType = isZoomRange(next.focalMin, next.focalMax) ? "zoom" : "prime";
    setForm(next);
    setLensType(type);
    setSnapshot(next);
    setFormChanged(false);
    setSelectedId(id);
    // The name comes from this preset alone: its fields' suggestion, else none, so that the
    // hand-over takes the preset's own name. Nothing of the lens shown before carries over.
    const fromPreset = suggestedLensName(next, type);
    setLensName(naming ? lensNameWhileNaming(fromPreset, next, type) : fromPreset);
  };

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
    const before = { snapshot, formChanged };
    const saving = savePreset(record, { listing: "at-once" });
    setSnapshot(form);
    setFormChanged(false);
    try {
      const answer = await saving;
      // A renamed preset lives in another file now: later updates go to that one.
      setSelectedId(answer.id);
    } catch (error) {
      setAlert(`Failed to update lens preset: ${errorText(error)}`);
      // Nothing was stored: the form stays changed against the stored preset.
      setSnapshot(before.snapshot);
      setFormChanged(before.formChanged);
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
    const before = { selectedId, naming, lensName, form, formChanged };
    const saving = savePreset(record, { listing: "at-once" });
    setSelectedId(record.id);
    setNaming(false);
    setLensName("");
    // The form's lens is the saved preset now and goes on under the name it was saved with,
    // as it would had the preset been loaded.
    setForm((typed) => ({ ...typed, name: record.name, lensName: record.name }));
    setFormChanged(false);
    try {
      const answer = await saving;
      // The stored id, so that an update of this preset rewrites its file.
      setSelectedId((id) => (id === record.id ? answer.id : id));
    } catch (error) {
      setAlert(`Failed to save lens preset: ${errorText(error)}`);
      // Nothing was stored: the form and the save box are as before the press, for another try.
      setSelectedId((id) => (id === record.id ? before.selectedId : id));
      setNaming(before.naming);
      setLensName(before.lensName);
      setForm(before.form);
      setFormChanged(before.formChanged);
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
      onComplete(
        mode === "multiple"
          ? { mode, availableLenses: available, lensAssignments: assignments, assignmentsRoll: [...photos] }
          : { mode, availableLenses: [], lensAssignments: {} },
      );
      return;
    }
    setAvailable([]);
    setAssignments({});
    removePerFrameKeys(log);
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
      // The lens's own name (a loaded preset's stored one), not the step's suggestion.
      const rollLens = toFilmstripLens(lens, lensType, lens.name, lensIconForFocalLength(lens.focalMin));
      const everyFrame: LensAssignments = {};
      for (let index = 0; index < count; index += 1) everyFrame[String(index)] = { ...rollLens };
      setAvailable([rollLens]);
      setAssignments(everyFrame);
    } else {
      setAvailable([]);
      setAssignments({});
    }
    setDroppedAssignments(false);
    setMode("multiple");
    setPageOpen(true);
  };

  const openMultipleEmpty = () => {
    setAvailable([]);
    setAssignments({});
    setDroppedAssignments(false);
    setMode("multiple");
    setPageOpen(true);
  };

  const keep = (result: FilmstripResult) => {
    setAvailable(result.availableLenses);
    setAssignments(result.assignments);
    setDroppedAssignments(false);
    setPageOpen(false);
  };

  const rootClass = transitionDirection === "backward" ? "wizard-pane-enter-from-left" : "wizard-pane-enter-from-right";

  if (mode === "multiple" && pageOpen) {
    return (
      <div id="lenses-step-root" className={rootClass}>
        <FilmstripPage
          photos={photos}
          cameraData={cameraData}
          filmData={filmData}
          lensAssignments={assignments}
          availableLenses={available}
          droppedAssignments={droppedAssignments}
          onBack={(result) => {
            keep(result);
            setMode("none");
          }}
          onComplete={(result) => {
            keep(result);
            onComplete({
              mode: "multiple",
              availableLenses: result.availableLenses,
              lensAssignments: result.assignments,
              assignmentsRoll: [...photos],
            });
          }}
        />
      </div>
    );
  }

  // A number field keeps what was typed; what the rule refuses is said at the field and keeps
  // the lens from going on.
  const refusals = lensNumberRefusals(form);
  const canContinue = mode !== "single" || (hasRequiredLensFields(form) && Object.keys(refusals).length === 0);
  // The header's switch between the three modes; the current one (`onPick` null) does nothing.
  const modeButton = (label: string, icon: string, onPick: (() => void) | null) => (
    <button
      type="button"
      className={`lenses-step__mode${onPick ? "" : " is-current"}`}
      aria-current={onPick ? undefined : "true"}
      onClick={onPick ?? undefined}
    >
      <img src={icon} alt="" />
      {label}
    </button>
  );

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
                    {modeButton("No Lens Data", lensUnselected, () => setMode("none"))}
                    {modeButton("Single Lens", singleLensIcon, null)}
                    {modeButton("Multiple Lenses", multipleLenses, toMultipleFromSingle)}
                  </div>
                </div>
                <div id="lens-form-scroll-container">
                  <SingleLensForm
                    form={form}
                    type={lensType}
                    errors={refusals}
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
        <button
          type="button"
          className="lenses-step__continue"
          disabled={!canContinue}
          onClick={() => void onContinue()}
        >
          {mode === "single" ? `Apply to All ${count} Frames →` : "Continue Without Lens Data →"}
        </button>
      </div>
      <ErrorAlert message={alert} onClose={() => setAlert(null)} />
      <UpdateQuestion
        isOpen={pendingUpdate !== null}
        noun="Lens"
        listName="My Lenses"
        name={lensName}
        onClose={closeUpdateQuestion}
        onConfirm={() => void confirmUpdate()}
      />
    </div>
  );
}
