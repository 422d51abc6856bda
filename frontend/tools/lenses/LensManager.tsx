// The "Lenses" tab of the tools view: the user's lens presets, with a live name and icon
// preview in the form and an icon of each preset's own.
import { useMemo, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { LensPreset } from "../../bridge/records";
import { knownLensIconAsset, lensIconAsset } from "../../presets/presetIcons";
import { LENS_KIND } from "../../presets/presetKinds";
import { lensSearchFields } from "../../presets/presetSearch";
import { useShell } from "../../ui/ShellContext";
import type { ShowAlert } from "../../ui/dialogs/alerts";
import { EditableName } from "../managers/EditableName";
import { IconPicker } from "../managers/IconPicker";
import { AddUpdateButton } from "../managers/AddUpdateButton";
import { chipGroups } from "../managers/chipGroups";
import { ManagerDialogs } from "../managers/ManagerDialogs";
import { ManagerForm } from "../managers/ManagerForm";
import { ManageSection } from "../managers/ManageSection";
import { TextField } from "../../ui/TextField";
import { LENS_TRANSFER } from "../managers/transferTexts";
import { usePresetManager, type ChosenChips } from "../managers/usePresetManager";
import {
  composedLensName,
  customLensNameOf,
  duplicateLens,
  EMPTY_LENS_MANAGER_FORM,
  FOCAL_CLASS_LABELS,
  focalClassOf,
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
import { numberRefusal, type NumberKind } from "../../lib/numberText";
import "../managers/managers.css";
import "./LensManager.css";

export interface LensManagerProps {
  onShowAlert: ShowAlert;
}

const COMPONENT = "LensManager";
const NEW_LENS = "new-lens";
const LENS_TYPE = "Lens Type";
const FOCAL_LENGTH = "Focal Length";

const passesFilters = (p: LensPreset, chosen: ChosenChips) => {
  const types = chosen[LENS_TYPE];
  const classes = chosen[FOCAL_LENGTH];
  return (
    (types.size === 0 || types.has("zoom") === isZoomPreset(p)) &&
    (classes.size === 0 || classes.has(focalClassOf(p.focal_min) ?? ""))
  );
};

const searchLines = (listed: LensPreset[], _presets: LensPreset[], search: string) =>
  listed.map((p) => lensFilterLine(p, search));

interface Field {
  member: keyof LensManagerForm;
  label: React.ReactNode;
  optional?: boolean;
  placeholder: string;
  number?: NumberKind;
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
  {
    member: "focal_min",
    label: "Min Focal Length (mm) *",
    placeholder: "e.g., 85",
    number: "focalLength",
    area: "fmin",
  },
  {
    member: "focal_max",
    label: "Max Focal Length (mm)",
    placeholder: "e.g., 135",
    number: "focalLength",
    primeDisabled: true,
    area: "fmax",
  },
  { member: "aperture_max", label: "Max Aperture (f/) *", placeholder: "e.g., 1.4", number: "aperture", area: "amax" },
  {
    member: "aperture_min",
    label: (
      <>
        Min Aperture (f/) <small className="lens-manager__dim">at longest focal length</small>
      </>
    ),
    optional: true,
    placeholder: "e.g., 16",
    number: "aperture",
    primeDisabled: true,
    area: "amin",
  },
];

export function LensManager({ onShowAlert }: LensManagerProps) {
  const { log } = useShell();
  const [lensType, setLensType] = useState<LensType>("prime");
  const [formIcon, setFormIcon] = useState<string | null>(null);
  const [pickerTarget, setPickerTarget] = useState<string | null>(null);

  const manager = usePresetManager({
    traits: LENS_KIND,
    transfer: LENS_TRANSFER,
    component: COMPONENT,
    onShowAlert,
    emptyForm: EMPTY_LENS_MANAGER_FORM,
    searchFields: lensSearchFields,
    filterGroups: [LENS_TYPE, FOCAL_LENGTH],
    passesFilters,
    searchLines,
    onReset: () => setFormIcon(null),
  });
  const { presets, loading } = manager.library;
  const { form, setForm, customName, renaming, setCustomName, setRenaming, chosen, toggleChip } = manager;

  const filterGroups = useMemo(() => {
    const typeOptions = [
      ...(presets.some((p) => !isZoomPreset(p)) ? [{ value: "prime", label: "Prime" }] : []),
      ...(presets.some(isZoomPreset) ? [{ value: "zoom", label: "Zoom" }] : []),
    ];
    const present = new Set(presets.map((p) => focalClassOf(p.focal_min)));
    const classOptions = (Object.keys(FOCAL_CLASS_LABELS) as FocalClass[])
      .filter((c) => present.has(c))
      .map((value) => ({ value, label: FOCAL_CLASS_LABELS[value] }));
    return chipGroups({ chosen, toggleChip }, [
      { label: LENS_TYPE, options: typeOptions, multiSelect: false },
      { label: FOCAL_LENGTH, options: classOptions, multiSelect: true },
    ]);
  }, [presets, chosen, toggleChip]);

  const composedName = composedLensName(form);
  const displayedName = customName ? customName : composedName;

  // A number field keeps what was typed; what the rule refuses is said at the field and
  // keeps the preset from being saved.
  const setField = (member: keyof LensManagerForm, value: string) => {
    setForm((f) => withPrimeRule({ ...f, [member]: value }, lensType));
  };
  const refusalOf = (field: Field) => (field.number ? numberRefusal(form[field.member], field.number) : null);
  const refused = FIELDS.some((field) => refusalOf(field) !== null);

  const chooseType = (type: LensType) => {
    setLensType(type);
    setForm((f) => withPrimeRule(f, type));
  };

  const save = async () => {
    if (!form.manufacturer || !form.focal_min || !form.aperture_max) {
      onShowAlert("Please fill in Manufacturer, Min Focal Length, and Max Aperture", "warning");
      return;
    }
    if (refused) return;
    const name = customName ? customName : (composedName ?? "");
    if (manager.repeatsStored(() => duplicateLens(name, form, presets))) return;
    await manager.submit(lensPresetToSave(form, name, formIcon, manager.editing, new Date()));
  };

  const edit = () => {
    const preset = manager.selected;
    if (!preset) return;
    setLensType(isZoomPreset(preset) ? "zoom" : "prime");
    setFormIcon(preset.icon ?? null);
    manager.startEdit(preset, lensFormOf(preset), customLensNameOf(preset));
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
      await manager.library.save({ ...preset, icon: key });
    } catch (error) {
      log.reportError(COMPONENT, "Failed to update lens icon:", error);
      onShowAlert(`Failed to update lens icon: ${errorText(error)}`, "error");
    }
  };

  if (loading) return <div className="content-wrapper">Loading lenses...</div>;

  const zoom = lensType === "zoom";
  const summary = lensSummary(form);
  const previewIcon = form.focal_min
    ? lensIconAsset(formIcon, form.focal_min)
    : knownLensIconAsset("lenses/lens-small.svg")!;

  return (
    <div className="content-wrapper lens-manager">
      <ManagerForm manager={manager}>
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
              <TextField
                key={field.member}
                id={id}
                className={`lens-manager__field${disabled ? " is-disabled" : ""}`}
                style={{ gridArea: field.area }}
                label={field.label}
                optional={field.optional}
                type="text"
                inputMode={field.number ? "decimal" : undefined}
                placeholder={field.placeholder}
                value={form[field.member]}
                disabled={disabled}
                error={refusalOf(field)}
                onChange={(value) => setField(field.member, value)}
              />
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
              <AddUpdateButton
                manager={manager}
                name={displayedName}
                onClick={() => void save()}
                className="lens-manager__submit"
              />
            </div>
          </div>
        </div>
      </ManagerForm>

      <ManageSection
        manager={manager}
        filterGroups={filterGroups}
        onEdit={edit}
        face={(preset) => ({
          title: preset.lens_name,
          subtitle: lensSubtitle(preset),
          icon: (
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
          ),
        })}
      />

      {pickerTarget !== null && (
        <IconPicker
          ownIcons={LENS_KIND.ownIcons}
          onPick={(icon) => void pickIcon(icon.key)}
          onCancel={() => setPickerTarget(null)}
        />
      )}
      <ManagerDialogs manager={manager} />
    </div>
  );
}
