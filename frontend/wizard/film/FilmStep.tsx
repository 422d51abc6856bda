// Step 3: the film of the roll. A saved film is picked from "My Films" or the film is typed
// in; a film typed or changed by hand can be saved as a preset or written back into its own.
import { useEffect, useState, type KeyboardEvent } from "react";
import { errorText } from "../../bridge/platform";
import type { FilmPreset } from "../../bridge/records";
import { getCurrentConfig, nowIso, type CurrentConfig } from "../../presets/configStore";
import { CustomDropdown } from "../../ui/presets/CustomDropdown";
import {
  DEFAULT_FILM_FORMATS,
  DEFAULT_FILM_TYPES,
  type FilmFormatOption,
  type FilmTypeOption,
} from "../../presets/filmConstants";
import { filmIconAsset, filmIconForFormat } from "../../presets/presetIcons";
import { filmTypeChoices, filmTypeOfChoice } from "../../lib/filmTypeChoices";
import { filmUsageKey } from "../../presets/usageKeys";
import { usePresetLibrary } from "../../presets/usePresetLibrary";
import { useUsageStore } from "../../ui/presets/useUsageStore";
import { useShell } from "../../ui/ShellContext";
import { EMPTY_FILM, type FilmData } from "../../models/records";
import { PresetActions } from "../shared/PresetActions";
import { PressedButton } from "../../ui/PressedButton";
import "../shared/choiceTile.css";
import { PresetStep } from "../shared/PresetStep";
import { StepTextFields, type StepTextFieldSpec } from "../shared/StepTextFields";
import { usePendingUpdate } from "../shared/usePendingUpdate";
import type { FilmStepProps } from "../stepProps";
import {
  canContinueFilm,
  canSaveFilm,
  continueFilmPreset,
  isoRefusal,
  filmChangeLine,
  filmDataLine,
  filmModificationLine,
  filmNameAfterEdit,
  filmNameForSaveAsNew,
  findMatchingFilm,
  formatLabelOf,
  formOfFilm,
  mergeFilmFormats,
  newFilmPreset,
  pendingFilmPreset as preparedFilmUpdate,
  updatedFilmPreset,
  type FilmField,
} from "./filmRules";
import { MyFilmsSidebar } from "./MyFilmsSidebar";
import "./film.css";

const COMPONENT = "FilmStep";

const TEXT_FIELDS: readonly StepTextFieldSpec<"manufacturer" | "film_name" | "iso">[] = [
  {
    field: "manufacturer",
    id: "film-manufacturer-input",
    label: "Manufacturer",
    placeholder: "e.g., Kodak, Fujifilm, Ilford",
  },
  {
    field: "film_name",
    id: "film-name-input",
    label: "Film Name",
    placeholder: "e.g., Portra 400, Tri-X 400, Velvia 50",
  },
  { field: "iso", id: "film-iso-input", label: "ISO", inputMode: "numeric", placeholder: "e.g., 400, 100, 800" },
];

export function FilmStep({
  initialData,
  onBack,
  onComplete,
  transitionDirection = "forward",
  animateSidebar = false,
  animateBottomNav = false,
}: FilmStepProps) {
  const { platform, log } = useShell();
  const info = (text: string) => void log.debugLogInfo(COMPONENT, text);
  const { usage, togglePin } = useUsageStore();

  const { presets: filmPresets, save: storeFilm } = usePresetLibrary("film", {
    component: COMPONENT,
    onLoaded: (presets) => {
      info(`Loaded ${presets.length} film presets`);
      if (presets.length > 0) info(`Preset names: ${presets.map((p) => p.name).join(", ")}`);
    },
    onLoadFailed: (error) => info(`Film presets load failed: ${errorText(error)}`),
  });
  const [currentConfig, setCurrentConfig] = useState<CurrentConfig | null>(null);
  // The built-in formats show with the step; the user's own join them once the configuration is read.
  const [filmFormats, setFilmFormats] = useState<FilmFormatOption[]>(() => [...DEFAULT_FILM_FORMATS]);
  const [filmTypes, setFilmTypes] = useState<FilmTypeOption[]>([...DEFAULT_FILM_TYPES]);
  const [form, setForm] = useState<FilmData>(() => ({ ...(initialData ?? EMPTY_FILM) }));
  const [loadedFilm, setLoadedFilm] = useState<FilmPreset | null>(null);
  const [isModified, setIsModified] = useState(false);
  const [saveAsNew, setSaveAsNew] = useState(false);
  const [filmPresetName, setFilmPresetName] = useState("");
  const [selectedFilmId, setSelectedFilmId] = useState<string | null>(null);
  const question = usePendingUpdate<FilmPreset>();
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let shown = true;
    const write = (text: string) => void log.debugLogInfo(COMPONENT, text);
    write("Component mounted - loading presets and configuration");

    write("Loading film presets...");

    write("Loading configuration...");
    void getCurrentConfig(platform).then((config) => {
      if (!shown) return;
      setCurrentConfig(config);
      write("Configuration loaded: Success");
      write(`Film types count: ${config.filmTypes.length}`);
      write(`Film formats count: ${config.filmFormats.length}`);
      setFilmTypes(config.filmTypes);
    });

    write("Loading available film formats...");
    getCurrentConfig(platform)
      .then((config) => {
        if (!shown) return;
        write(`Found ${DEFAULT_FILM_FORMATS.length} total formats (including defaults)`);
        const { formats, lines } = mergeFilmFormats(DEFAULT_FILM_FORMATS, config.filmFormats);
        lines.forEach(write);
        write(`Using ${formats.length} total formats`);
        setFilmFormats(formats);
      })
      .catch((error: unknown) => {
        log.reportError(COMPONENT, "Failed to load film formats:", error);
        write(`Film formats load failed: ${errorText(error)}`);
        if (shown) setFilmFormats([...DEFAULT_FILM_FORMATS]);
      });

    return () => {
      shown = false;
    };
  }, [platform, log]);

  const customFormats = currentConfig?.filmFormats ?? [];
  const labelOf = (value: string) => formatLabelOf(value, DEFAULT_FILM_FORMATS, customFormats);

  const showError = (message: string) => setError(message);

  const loadFilm = (preset: FilmPreset) => {
    info(`Loading preset: ${preset.name}`);
    const next = formOfFilm(preset);
    info(`Preset data: ${filmDataLine(next)}`);
    setForm(next);
    setLoadedFilm(preset);
    setIsModified(false);
    setSaveAsNew(false);
    setFilmPresetName("");
    setSelectedFilmId(preset.id);
    info("Preset loaded successfully");
  };

  const editField = (field: FilmField, value: string) => {
    const next = { ...form, [field]: value };
    info(filmChangeLine(field, value, labelOf(value)));
    setForm(next);
    const marking = filmModificationLine(field, value, loadedFilm);
    if (marking) {
      info(marking);
      setIsModified(true);
      setSelectedFilmId(null);
    }
    // The name follows the edit that changed it, so a name typed by hand lasts until then.
    const renamed = filmNameAfterEdit(field, next, labelOf(next.format), saveAsNew);
    if (renamed) {
      setFilmPresetName(renamed.name);
      info(
        renamed.kind === "live"
          ? `Live preset name suggestion: ${renamed.name}`
          : `Auto-generated preset name: ${renamed.name}`,
      );
    }
  };

  const updatePreset = async () => {
    if (!loadedFilm) return;
    info(`Updating preset: ${loadedFilm.name}`);
    info(`New data: ${filmDataLine(form)}`);
    const updated = updatedFilmPreset(loadedFilm, form, nowIso());
    const selectedBefore = selectedFilmId;
    const saving = storeFilm(updated, { listing: "at-once" });
    setIsModified(false);
    setSelectedFilmId(null);
    try {
      const stored = await saving;
      console.log("✅ Preset updated:", stored.name);
      info("Preset updated successfully");
    } catch (error) {
      console.error("❌ Failed to update preset:", errorText(error));
      info(`Preset update failed: ${errorText(error)}`);
      showError(`Failed to update preset: ${errorText(error)}`);
      // Nothing was stored: the form stays changed, so the update can be pressed again.
      setIsModified(true);
      setSelectedFilmId(selectedBefore);
    }
  };

  const startSaveAsNew = () => {
    info("Save as New button clicked");
    info(`Setting preset name to: ${form.manufacturer} ${form.film_name}`);
    // Switching the mode on renames at once: the short name gives way to the full suggestion.
    const name = filmNameForSaveAsNew(form, labelOf(form.format));
    setFilmPresetName(name);
    info(`Auto-generated preset name: ${name}`);
    setSaveAsNew(true);
    setSelectedFilmId(null);
  };

  const saveFilm = async () => {
    const sent = newFilmPreset(filmPresetName, form, Date.now(), nowIso());
    info(`Creating new preset: ${sent.name}`);
    info(`Preset data: ${filmDataLine(form)}`);
    let saved: FilmPreset;
    try {
      saved = await storeFilm(sent, { listing: "at-once" });
      console.log("✅ New preset saved to backend:", saved.name);
      info("New preset saved successfully");
    } catch (error) {
      console.error("❌ Failed to save new preset to backend:", errorText(error));
      info(`New preset save failed: ${errorText(error)}`);
      showError(`Failed to save new preset: ${errorText(error)}`);
      // Nothing was stored: the save box stays with its name, for another try.
      return;
    }
    setSelectedFilmId(saved.id);
    setLoadedFilm(saved);
    setIsModified(false);
    setSaveAsNew(false);
    setFilmPresetName("");
  };

  /** Saves on Continue; false when the save failed and the step must stay. */
  const saveOnContinue = async (preset: FilmPreset): Promise<boolean> => {
    try {
      await log.debugLog(`Saving film preset: ${preset.name}`);
      await storeFilm(preset);
      return true;
    } catch (error) {
      console.error("Failed to save film preset:", errorText(error));
      void log.debugLog(`Failed to save film preset: ${errorText(error)}`);
      info(`Continue failed: ${errorText(error)}`);
      showError(`Failed to save film preset: ${errorText(error)}`);
      return false;
    }
  };

  const handOver = () => {
    info("Calling onComplete with film data");
    onComplete(form);
  };

  const onContinue = async () => {
    info("Continue button clicked");
    info(`Current film data: ${filmDataLine(form)}`);
    if (saveAsNew && filmPresetName.trim() !== "") {
      const name = filmPresetName;
      info(`Saving new preset: ${name}`);
      const match = findMatchingFilm(filmPresets, name, form, filmUsageKey);
      const icon = filmIconForFormat(form.format, customFormats);
      if (match) {
        // Continue waits for the answer: "Update" saves and moves on, "Cancel" stays.
        question.ask(name, preparedFilmUpdate(match, name, form, icon, nowIso()));
        return;
      }
      const preset = continueFilmPreset(name, form, icon, Date.now(), nowIso());
      if (!(await saveOnContinue(preset))) return;
      info("New preset saved successfully");
    }
    handOver();
  };

  const confirmUpdate = async () => {
    const preset = question.take();
    if (!preset) return;
    const saved = await saveOnContinue(preset);
    if (!saved) return;
    info(`Film preset updated: ${preset.name}`);
    handOver();
  };

  // On the closed type list, Backspace or Delete takes the type off, as they empty a text field;
  // inside the list's search they edit the search.
  const takeTypeOffByKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Backspace" && event.key !== "Delete") return;
    if (!(event.target instanceof HTMLButtonElement) || form.film_stock_type === "") return;
    event.preventDefault();
    editField("film_stock_type", "");
  };

  const sidebar = (
    <MyFilmsSidebar
      filmPresets={filmPresets}
      filmTypes={filmTypes}
      currentConfig={currentConfig}
      selectedFilmId={selectedFilmId}
      formatLabel={labelOf}
      usage={usage}
      onTogglePin={(kind, key) => void togglePin(kind, key)}
      onLoadFilm={loadFilm}
      animate={animateSidebar}
    />
  );

  return (
    <PresetStep
      kind="film"
      hasPresets={filmPresets.length > 0}
      sidebar={sidebar}
      transitionDirection={transitionDirection}
      animateBottomNav={animateBottomNav}
      onBack={onBack}
      continueEnabled={canContinueFilm(form)}
      onContinue={() => void onContinue()}
      question={question}
      onConfirmUpdate={() => void confirmUpdate()}
      error={error}
      onCloseError={() => setError(null)}
    >
      <div className="film-form-columns">
        <div className="film-form-left">
          <StepTextFields fields={TEXT_FIELDS} values={form} onEdit={editField} errors={{ iso: isoRefusal(form) }} />
          <div className="form-field" onKeyDown={takeTypeOffByKey}>
            <span className="form-label-optional">
              Film Type <span>(Optional)</span>
            </span>
            <CustomDropdown
              value={form.film_stock_type}
              onChange={(value) => editField("film_stock_type", filmTypeOfChoice(value))}
              options={filmTypeChoices(filmTypes, form.film_stock_type)}
              placeholder="Select film type..."
              searchable
            />
          </div>
          {isModified && (
            <PresetActions
              id="film-preset-actions"
              noun="Film"
              offerUpdate={loadedFilm !== null && !saveAsNew}
              keepNameRow
              onUpdate={() => void updatePreset()}
              onStartSaveAsNew={startSaveAsNew}
              nameInputId="film-preset-name-input"
              name={filmPresetName}
              onName={setFilmPresetName}
              saveLabel="Save Film"
              saveDisabled={!canSaveFilm(form)}
              onSave={() => void saveFilm()}
            />
          )}
        </div>
        <div className="film-form-right">
          <span className="form-label">Film Format</span>
          <div id="film-format-grid" className="film-format-grid">
            {filmFormats.map((format) => (
              <PressedButton
                key={format.value}
                className="film-format-option"
                pressed={form.format === format.value}
                onClick={() => editField("format", format.value)}
              >
                <img
                  className="film-format-option__icon"
                  src={filmIconAsset(null, format.value, customFormats)}
                  alt=""
                />
                <span className="film-format-option__label">{format.label}</span>
              </PressedButton>
            ))}
          </div>
        </div>
      </div>
    </PresetStep>
  );
}
