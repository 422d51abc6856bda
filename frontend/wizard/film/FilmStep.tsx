// Step 3: the film of the roll. A saved film is picked from "My Films" or the film is typed
// in; a film typed or changed by hand can be saved as a preset or written back into its own.
import { useEffect, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { FilmPreset } from "../../bridge/records";
import { getCurrentConfig, nowIso, type CurrentConfig } from "../../presets/configStore";
import { CustomDropdown } from "../../presets/CustomDropdown";
import { DEFAULT_FILM_FORMATS, DEFAULT_FILM_TYPES, type FilmFormatOption, type FilmTypeOption } from "../../presets/filmConstants";
import { filmIconAsset, filmIconForFormat, GENERIC_FILM_ASSET } from "../../presets/presetIcons";
import { filmUsageKey } from "../../presets/usageKeys";
import { useUsageStore } from "../../presets/useUsageStore";
import { AlertModal, ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import { EMPTY_FILM, type FilmData } from "../records";
import { StepLayout } from "../shared/StepLayout";
import type { FilmStepProps } from "../stepProps";
import {
  canContinueFilm,
  canSaveFilm,
  continueFilmPreset,
  digitsOnly,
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

  const [filmPresets, setFilmPresets] = useState<FilmPreset[]>([]);
  const [currentConfig, setCurrentConfig] = useState<CurrentConfig | null>(null);
  const [filmFormats, setFilmFormats] = useState<FilmFormatOption[]>([]);
  const [filmTypes, setFilmTypes] = useState<FilmTypeOption[]>([...DEFAULT_FILM_TYPES]);
  const [form, setForm] = useState<FilmData>(() => ({ ...(initialData ?? EMPTY_FILM) }));
  const [loadedFilm, setLoadedFilm] = useState<FilmPreset | null>(null);
  const [isModified, setIsModified] = useState(false);
  const [saveAsNew, setSaveAsNew] = useState(false);
  const [filmPresetName, setFilmPresetName] = useState("");
  const [selectedFilmId, setSelectedFilmId] = useState<string | null>(null);
  const [pendingFilmName, setPendingFilmName] = useState("");
  const [pendingFilmPreset, setPendingFilmPreset] = useState<FilmPreset | null>(null);
  const [updateQuestionOpen, setUpdateQuestionOpen] = useState(false);
  const [errorMessage, setErrorMessage] = useState("");
  const [errorOpen, setErrorOpen] = useState(false);

  useEffect(() => {
    let shown = true;
    const write = (text: string) => void log.debugLogInfo(COMPONENT, text);
    write("Component mounted - loading presets and configuration");

    write("Loading film presets...");
    platform.invoke("load_film_presets", {}).then(
      (presets) => {
        if (!shown) return;
        setFilmPresets(presets);
        write(`Loaded ${presets.length} film presets`);
        if (presets.length > 0) write(`Preset names: ${presets.map((p) => p.name).join(", ")}`);
      },
      (error) => {
        console.error("Failed to load film presets:", errorText(error));
        write(`Film presets load failed: ${errorText(error)}`);
      },
    );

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
        console.error("Failed to load film formats:", errorText(error));
        write(`Film formats load failed: ${errorText(error)}`);
        if (shown) setFilmFormats([...DEFAULT_FILM_FORMATS]);
      });

    return () => {
      shown = false;
    };
  }, [platform, log]);

  const customFormats = currentConfig?.filmFormats ?? [];
  const labelOf = (value: string) => formatLabelOf(value, DEFAULT_FILM_FORMATS, customFormats);

  const showError = (message: string) => {
    setErrorMessage(message);
    setErrorOpen(true);
  };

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
    setFilmPresets((list) => list.map((p) => (p.id === updated.id ? updated : p)));
    setIsModified(false);
    setSelectedFilmId(null);
    try {
      const stored = await platform.invoke("save_film_preset", { preset: updated });
      console.log("✅ Preset updated:", stored.name);
      info("Preset updated successfully");
      setFilmPresets((list) => list.map((p) => (p.id === updated.id ? stored : p)));
    } catch (error) {
      console.error("❌ Failed to update preset:", errorText(error));
      info(`Preset update failed: ${errorText(error)}`);
      showError(`Failed to update preset: ${errorText(error)}`);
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
    setFilmPresets((list) => [...list, sent]);
    let saved = sent;
    try {
      saved = await platform.invoke("save_film_preset", { preset: sent });
      console.log("✅ New preset saved to backend:", saved.name);
      info("New preset saved successfully");
      const stored = saved;
      setFilmPresets((list) => list.map((p) => (p.id === sent.id ? stored : p)));
    } catch (error) {
      console.error("❌ Failed to save new preset to backend:", errorText(error));
      info(`New preset save failed: ${errorText(error)}`);
      showError(`Failed to save new preset: ${errorText(error)}`);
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
      await platform.invoke("save_film_preset", { preset });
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
        setPendingFilmName(name);
        setPendingFilmPreset(preparedFilmUpdate(match, name, form, icon, nowIso()));
        setUpdateQuestionOpen(true);
        return;
      }
      const preset = continueFilmPreset(name, form, icon, Date.now(), nowIso());
      if (!(await saveOnContinue(preset))) return;
      console.log("Saved film preset:", name);
      info("New preset saved successfully");
    }
    handOver();
  };

  const confirmUpdate = async () => {
    const preset = pendingFilmPreset;
    setPendingFilmPreset(null);
    if (!preset) return;
    const saved = await saveOnContinue(preset);
    if (!saved) return;
    console.log("Film preset updated:", preset.name);
    handOver();
  };

  const heading = filmPresets.length > 0 ? "Film Information" : "Enter Film Details";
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
    <StepLayout
      prefix="film"
      sidebar={sidebar}
      headerIcon={GENERIC_FILM_ASSET}
      headerIconAlt="film"
      title="Select Film"
      subtitle="Choose the film stock you're using"
      transitionDirection={transitionDirection}
      animateBottomNav={animateBottomNav}
      backLabel="← Back to Method"
      onBack={onBack}
      continueLabel="Continue to Camera →"
      continueEnabled={canContinueFilm(form)}
      onContinue={() => void onContinue()}
    >
      <div id="film-manual-entry-form" className="wizard-form-card">
        <h3 className="wizard-form-card__heading">
          <img src={GENERIC_FILM_ASSET} alt="" />
          {heading}
        </h3>
        <div className="film-form-columns">
          <div className="film-form-left">
            <div className="form-field">
              <label className="form-label" htmlFor="film-manufacturer-input">
                Manufacturer
              </label>
              <input
                id="film-manufacturer-input"
                className="form-input"
                type="text"
                placeholder="e.g., Kodak, Fujifilm, Ilford"
                value={form.manufacturer}
                onChange={(event) => editField("manufacturer", event.target.value)}
              />
            </div>
            <div className="form-field">
              <label className="form-label" htmlFor="film-name-input">
                Film Name
              </label>
              <input
                id="film-name-input"
                className="form-input"
                type="text"
                placeholder="e.g., Portra 400, Tri-X 400, Velvia 50"
                value={form.film_name}
                onChange={(event) => editField("film_name", event.target.value)}
              />
            </div>
            <div className="form-field">
              <label className="form-label" htmlFor="film-iso-input">
                ISO
              </label>
              <input
                id="film-iso-input"
                className="form-input"
                type="text"
                inputMode="numeric"
                placeholder="e.g., 400, 100, 800"
                value={form.iso}
                onChange={(event) => editField("iso", digitsOnly(event.target.value))}
              />
            </div>
            <div className="form-field">
              <span className="form-label-optional">
                Film Type <span>(Optional)</span>
              </span>
              <CustomDropdown
                value={form.film_stock_type}
                onChange={(value) => editField("film_stock_type", value)}
                options={filmTypes}
                placeholder="Select film type..."
                searchable
              />
            </div>
            {isModified && (
              <div id="film-preset-actions" className={`wizard-preset-actions${loadedFilm && !saveAsNew ? "" : " wizard-preset-actions--named"}`}>
                {loadedFilm && !saveAsNew ? (
                  <>
                    <button
                      type="button"
                      className="wizard-preset-button wizard-preset-button--update"
                      onClick={() => void updatePreset()}
                    >
                      Update Film Preset
                    </button>
                    <button
                      type="button"
                      className="wizard-preset-button wizard-preset-button--new"
                      onClick={startSaveAsNew}
                    >
                      Save as New Film
                    </button>
                  </>
                ) : (
                  <>
                    <label className="wizard-preset-actions__label" htmlFor="film-preset-name-input">
                      Film Name:
                    </label>
                    <input
                      id="film-preset-name-input"
                      className="form-input wizard-preset-actions__name"
                      type="text"
                      placeholder="Film name"
                      value={filmPresetName}
                      onChange={(event) => setFilmPresetName(event.target.value)}
                    />
                    <button
                      type="button"
                      className="wizard-preset-button wizard-preset-button--new"
                      disabled={!canSaveFilm(form)}
                      onClick={() => void saveFilm()}
                    >
                      Save Film
                    </button>
                  </>
                )}
              </div>
            )}
          </div>
          <div className="film-form-right">
            <span className="form-label">Film Format</span>
            <div id="film-format-grid" className="film-format-grid">
              {filmFormats.map((format) => {
                const selected = form.format === format.value;
                return (
                  <button
                    key={format.value}
                    type="button"
                    className={`film-format-option${selected ? " film-format-option--selected" : ""}`}
                    aria-pressed={selected}
                    onClick={() => editField("format", format.value)}
                  >
                    <img
                      className="film-format-option__icon"
                      src={filmIconAsset(null, format.value, customFormats)}
                      alt=""
                    />
                    <span className="film-format-option__label">{format.label}</span>
                  </button>
                );
              })}
            </div>
          </div>
        </div>
      </div>
      <ConfirmModal
        isOpen={updateQuestionOpen}
        onClose={() => setUpdateQuestionOpen(false)}
        onConfirm={() => void confirmUpdate()}
        title="Update Existing Film?"
        message={`A film named "${pendingFilmName}" already exists in My Films. Update it?`}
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
