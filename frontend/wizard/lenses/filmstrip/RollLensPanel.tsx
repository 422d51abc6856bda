// The left pane of the per-frame page: the lenses of this roll and the one selected for frame
// clicks, the "My Lenses" drawer of saved presets, the lens form with its save-to-library area,
// and the icon chooser of a roll lens.
import { memo, useMemo, useState } from "react";
import { errorText } from "../../../bridge/platform";
import type { LensPreset } from "../../../bridge/records";
import { lensIconAsset, lensIconForFocalLength } from "../../../presets/presetIcons";
import { cameraDisplayName, cameraUsageKey } from "../../../presets/usageKeys";
import { usePresetLibrary } from "../../../presets/usePresetLibrary";
import { useUsageStore } from "../../../ui/presets/useUsageStore";
import { ErrorAlert } from "../../shared/StepDialogs";
import type { LensType } from "../../../lib/lensForm";
import type { CameraData, FilmstripLens, LensAssignments } from "../../../models/records";
import { removeLensFromFrames, replaceLensOnFrames } from "./assignments";
import { LensDrawer } from "./LensDrawer";
import { LensIconPicker } from "./LensIconPicker";
import { RollLensEditor, type SaveArea } from "./RollLensEditor";
import {
  editRollForm,
  EMPTY_ROLL_FORM,
  lensNameTextAfterEdit,
  presetFromRollForm,
  rollFormFromLens,
  rollLensFromForm,
  rollLensFromPreset,
  rollLensType,
  withRules,
  type EditSnapshot,
  type RollLensForm,
} from "./rollLensForm";
import lensIcon from "../../../assets/icons/lens.svg";
import "./RollLensPanel.css";
import { UserText } from "../../../ui/UserText";

/** What the panel changes on the page; assignments given here are stored by the page. */
export interface RollChange {
  lenses?: FilmstripLens[];
  selected?: FilmstripLens | null;
  assignments?: LensAssignments;
}

export interface RollLensPanelProps {
  cameraData: CameraData | null;
  rollLenses: FilmstripLens[];
  assignments: LensAssignments;
  selected: FilmstripLens | null;
  onChange: (change: RollChange) => void;
}

type FormMode = "closed" | "add" | "edit";

// Memoised: the page's hovers, polls and preview arrivals do not draw the panel again.
export const RollLensPanel = memo(function RollLensPanel({
  cameraData,
  rollLenses,
  assignments,
  selected,
  onChange,
}: RollLensPanelProps) {
  const { usage, togglePin } = useUsageStore();
  const { presets: saved, save: storeLens } = usePresetLibrary("lens", { component: "RollLensPanel" });
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [formMode, setFormMode] = useState<FormMode>("closed");
  const [form, setForm] = useState<RollLensForm>({ ...EMPTY_ROLL_FORM });
  const [type, setType] = useState<LensType>("prime");
  const [editTarget, setEditTarget] = useState<number | null>(null);
  const [snapshot, setSnapshot] = useState<EditSnapshot | null>(null);
  const [changed, setChanged] = useState(false);
  const [saveAsNew, setSaveAsNew] = useState(false);
  const [lensNameText, setLensNameText] = useState("");
  const [saving, setSaving] = useState(false);
  const [iconTarget, setIconTarget] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);

  const cameraKey = useMemo(() => cameraUsageKey(cameraData), [cameraData]);
  const cameraName = useMemo(() => cameraDisplayName(cameraData), [cameraData]);
  const selectedIndex = selected ? rollLenses.indexOf(selected) : -1;

  const resetForm = () => {
    setForm({ ...EMPTY_ROLL_FORM });
    setSnapshot(null);
    setChanged(false);
    setSaveAsNew(false);
    setLensNameText("");
    setEditTarget(null);
  };

  const applyForm = (next: RollLensForm, field: keyof RollLensForm | "type") => {
    setForm(next);
    setLensNameText((text) => lensNameTextAfterEdit(text, field, next));
  };

  const onField = (field: keyof RollLensForm, value: string) => {
    const next = editRollForm(form, type, field, value);
    applyForm(next, field);
    const differs = snapshot ? value !== (snapshot.form[field] ?? "") : value.trim() !== "";
    if (differs) setChanged(true);
  };

  const onType = (nextType: LensType) => {
    setType(nextType);
    applyForm(withRules(form, nextType), "type");
  };

  const openAdd = () => {
    if (formMode === "add") {
      setFormMode("closed");
      return;
    }
    setDrawerOpen(false);
    resetForm();
    setFormMode("add");
  };

  const openEdit = () => {
    if (formMode === "edit") {
      setFormMode("closed");
      setEditTarget(null);
      return;
    }
    if (!selected || selectedIndex < 0) return;
    setDrawerOpen(false);
    const lensType = rollLensType(selected);
    const filled = rollFormFromLens(selected);
    setType(lensType);
    setSnapshot({ form: filled, id: selected.id, icon: selected.icon });
    setChanged(false);
    setSaveAsNew(false);
    setLensNameText("");
    // A lens whose name is not the composed one takes the composed name at once.
    applyForm(withRules(filled, lensType), "type");
    setEditTarget(selectedIndex);
    setFormMode("edit");
  };

  const cancelForm = () => {
    setFormMode("closed");
    setForm({ ...EMPTY_ROLL_FORM });
    setLensNameText("");
    setEditTarget(null);
  };

  /** Puts the form's lens on the roll: in place of the edited one, or at the end. */
  const submit = (givenName = "", savedId?: string) => {
    if (!form.name.trim() || !form.focalMin.trim() || !form.apertureMax.trim()) return;
    const built = rollLensFromForm(form, givenName, snapshot, lensIconForFocalLength);
    const lens = savedId ? { ...built, id: savedId } : built;
    const change: RollChange = { selected: lens };
    if (editTarget !== null && rollLenses[editTarget]) {
      const old = rollLenses[editTarget];
      change.lenses = rollLenses.map((l, i) => (i === editTarget ? lens : l));
      change.assignments = replaceLensOnFrames(assignments, old, () => lens).assignments;
    } else {
      change.lenses = [...rollLenses, lens];
    }
    onChange(change);
    resetForm();
    setFormMode("closed");
  };

  const save = async (preset: LensPreset, failurePrefix: string): Promise<LensPreset | null> => {
    setSaving(true);
    try {
      return await storeLens(preset);
    } catch (failure) {
      console.error(failurePrefix, errorText(failure));
      setError(`${failurePrefix} ${errorText(failure)}`);
      return null;
    } finally {
      setSaving(false);
    }
  };

  const updatePreset = async () => {
    const id = snapshot?.id || `lens_${Date.now()}`;
    const name = lensNameText.trim() || form.name;
    const preset = {
      ...presetFromRollForm(form, {
        id,
        name,
        icon: snapshot?.icon || lensIconForFocalLength(form.focalMin),
        now: new Date(),
      }),
      lens_name: form.name,
    };
    const stored = await save(preset, "Failed to update lens preset:");
    // A failed save leaves the save area up: nothing was stored.
    if (!stored) return;
    // The roll lens takes the stored id when the form is submitted, so the next update
    // rewrites this preset instead of adding another.
    setSnapshot((before) => ({ form: { ...form }, id: stored.id, icon: before?.icon || stored.icon || "" }));
    setChanged(false);
  };

  const saveAsNewLens = () => {
    setSaveAsNew(true);
    setLensNameText(form.name.trim());
    setSnapshot(null);
    setEditTarget(null);
    setFormMode("add");
  };

  const savePreset = async () => {
    const name = lensNameText.trim() || form.name.trim();
    const preset = presetFromRollForm(form, {
      id: `lens_${Date.now()}`,
      name,
      icon: lensIconForFocalLength(form.focalMin),
      now: new Date(),
    });
    const stored = await save(preset, "Failed to save lens preset:");
    // A failed save leaves the form and its save area up, for another try.
    if (!stored) return;
    setSaveAsNew(false);
    setChanged(false);
    submit(name, stored.id);
  };

  const removeSelected = (index = selectedIndex) => {
    const lens = rollLenses[index];
    if (!lens) return;
    onChange({
      lenses: rollLenses.filter((_, i) => i !== index),
      assignments: removeLensFromFrames(assignments, lens.name),
      selected: null,
    });
  };

  const pickIcon = (key: string) => {
    const target = iconTarget;
    setIconTarget(null);
    if (target === null || !rollLenses[target]) return;
    const old = rollLenses[target];
    const lens = { ...old, icon: key };
    const frames = replaceLensOnFrames(assignments, old, (assigned) => ({ ...assigned, icon: key }));
    const change: RollChange = { lenses: rollLenses.map((l, i) => (i === target ? lens : l)) };
    if (frames.changed) change.assignments = frames.assignments;
    if (selected === old) change.selected = lens;
    onChange(change);
    if (snapshot && target === editTarget) setSnapshot({ ...snapshot, icon: key });
  };

  const saveArea: SaveArea = !changed ? "hidden" : formMode === "edit" && !saveAsNew ? "update" : "name";

  // Add and Edit open the lens form in their mode and, while it is open, read "Close".
  const formToggle = (mode: "add" | "edit", label: string, onClick: () => void, disabled = false) => (
    <button
      type="button"
      id={`filmstrip-${mode}-lens-button`}
      className={formMode === mode ? "is-open" : undefined}
      disabled={disabled}
      onClick={onClick}
    >
      {formMode === mode ? "Close" : label}
    </button>
  );

  return (
    <div id="filmstrip-left-pane">
      <div className="filmstrip-lens-panel__header">
        <h3>Lens Management</h3>
        <p>Add, remove, or select lenses for frame assignment</p>
      </div>
      <div
        id="filmstrip-lens-list"
        onClick={(event) => {
          if (event.target === event.currentTarget) onChange({ selected: null });
        }}
      >
        {rollLenses.length === 0 ? (
          <div className="filmstrip-lens-list__empty">
            <p>No lenses available</p>
            <p>Add lenses using the ADD button below</p>
          </div>
        ) : (
          rollLenses.map((lens, index) => {
            const isSelected = lens === selected;
            return (
              <div
                key={`${index}-${lens.name}`}
                role="button"
                tabIndex={0}
                aria-pressed={isSelected}
                className={`filmstrip-lens-card${isSelected ? " is-selected" : ""}`}
                title={isSelected ? "Click again to deselect" : "Select to assign to frames"}
                onClick={() => onChange({ selected: isSelected ? null : lens })}
                onDoubleClick={() => removeSelected(index)}
              >
                <button
                  type="button"
                  className="filmstrip-lens-card__icon"
                  aria-label={`Choose the icon of ${lens.name}`}
                  onClick={(event) => {
                    event.stopPropagation();
                    setIconTarget(index);
                  }}
                  onDoubleClick={(event) => event.stopPropagation()}
                >
                  <img src={lensIconAsset(lens.icon, lens.focalMin)} alt="" />
                </button>
                <div className="filmstrip-lens-card__texts">
                  <UserText className="filmstrip-lens-card__name" text={lens.name} />
                  <span className="filmstrip-lens-card__line">
                    {`${lens.focalMin}mm`}
                    {lens.apertureMax ? ` • f/${lens.apertureMax}` : ""}
                  </span>
                </div>
              </div>
            );
          })
        )}
      </div>
      <div id="filmstrip-lens-controls">
        <LensDrawer
          open={drawerOpen}
          saved={saved}
          rollLenses={rollLenses}
          usage={usage}
          onTogglePin={(kind, key) => void togglePin(kind, key)}
          cameraKey={cameraKey}
          cameraName={cameraName}
          onPick={(preset) => onChange({ lenses: [...rollLenses, rollLensFromPreset(preset, lensIconForFocalLength)] })}
          onClose={() => setDrawerOpen(false)}
        />
        <button
          type="button"
          className={`filmstrip-my-lenses-button${drawerOpen ? " is-open" : ""}`}
          onClick={() => {
            if (!drawerOpen) setFormMode("closed");
            setDrawerOpen((open) => !open);
          }}
        >
          <img src={lensIcon} alt="" />
          My Lenses
        </button>
        <div id="filmstrip-lens-action-buttons">
          {formToggle("add", "Add", openAdd)}
          {formToggle("edit", "Edit", openEdit, !selected && formMode !== "edit")}
          <button
            type="button"
            className="filmstrip-remove-lens-button"
            disabled={!selected}
            onClick={() => removeSelected()}
          >
            Remove
          </button>
        </div>
        {formMode !== "closed" && (
          <RollLensEditor
            form={form}
            type={type}
            editing={editTarget !== null}
            saveArea={saveArea}
            lensNameText={lensNameText}
            saving={saving}
            onField={onField}
            onType={onType}
            onLensNameText={setLensNameText}
            onUpdatePreset={() => void updatePreset()}
            onSaveAsNew={saveAsNewLens}
            onSavePreset={() => void savePreset()}
            onSubmit={() => submit()}
            onCancel={cancelForm}
          />
        )}
      </div>
      {iconTarget !== null && rollLenses[iconTarget] && (
        <LensIconPicker current={rollLenses[iconTarget].icon} onPick={pickIcon} onCancel={() => setIconTarget(null)} />
      )}
      <ErrorAlert message={error} onClose={() => setError(null)} />
    </div>
  );
});
