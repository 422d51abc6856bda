// One sub-tab of Film Settings: the add row, the built-in options and the user's own, each
// of the user's editable in place and removable after a question.
import {
  addCustomFilmFormat,
  addCustomFilmType,
  removeCustomFilmFormat,
  removeCustomFilmType,
  updateCustomFilmFormat,
  updateCustomFilmType,
} from "../../presets/configStore";
import { presetBackend, type PresetBackend } from "../../presets/backend";
import type { FilmFormatOption } from "../../presets/filmConstants";
import { ConfirmModal } from "../../ui/dialogs/Modal";
import { useShell } from "../../ui/ShellContext";
import { useSettings } from "../SettingsContext";
import type { FilmSubTab } from "../settingsTabs";
import { AddOptionRow, CustomOptionRows, DefaultOptionRows, type OptionRowsLook } from "../shared/OptionRows";
import { useViewState } from "../viewState";
import {
  BLANK_LABEL_WARNING,
  BUILT_IN_OPTIONS,
  customOptions,
  editedOption,
  FILM_SUB_TAB_TEXTS,
  optionFromEntry,
  type FilmOption,
} from "./filmEntries";

const COMPONENT = "FilmSettings";
const LOOK: OptionRowsLook = {
  prefix: "settings-film",
  valueInput: "settings-film-edit__value",
  labelInput: "settings-film-edit__label",
};

interface Operations {
  add(backend: PresetBackend, option: FilmOption): Promise<void>;
  update(backend: PresetBackend, oldValue: string, option: FilmOption): Promise<void>;
  remove(backend: PresetBackend, value: string): Promise<void>;
  event: "refreshFilmTypes" | "refreshFilmFormats";
}

const OPERATIONS: Readonly<Record<FilmSubTab, Operations>> = {
  "film-types": {
    add: addCustomFilmType,
    update: updateCustomFilmType,
    remove: removeCustomFilmType,
    event: "refreshFilmTypes",
  },
  "film-formats": {
    add: (backend, option) => addCustomFilmFormat(backend, option as FilmFormatOption),
    update: (backend, oldValue, option) => updateCustomFilmFormat(backend, oldValue, option as FilmFormatOption),
    remove: removeCustomFilmFormat,
    event: "refreshFilmFormats",
  },
};

/** The one entry of either sub-tab being edited. */
export interface FilmEditing {
  subTab: FilmSubTab;
  oldValue: string;
  value: string;
  label: string;
}

// Kept in the view: every change reloads it and rebuilds this panel.
export const NEW_ENTRY_KEY = "film:new-entry";
export const EDITING_KEY = "film:editing";
const removingKey = (subTab: FilmSubTab) => `film:removing:${subTab}`;

export function FilmOptionsPanel({ subTab }: { subTab: FilmSubTab }) {
  const { platform, log, events } = useShell();
  const { config, reloadConfig, showAlert } = useSettings();
  const [entry, setEntry] = useViewState(NEW_ENTRY_KEY, "");
  const [editing, setEditing] = useViewState<FilmEditing | null>(EDITING_KEY, null);
  const [removing, setRemoving] = useViewState<string | null>(removingKey(subTab), null);
  const texts = FILM_SUB_TAB_TEXTS[subTab];
  const operations = OPERATIONS[subTab];
  const builtIn = BUILT_IN_OPTIONS[subTab];
  const custom = customOptions<FilmOption>(subTab === "film-types" ? config.filmTypes : config.filmFormats, builtIn);

  const add = async () => {
    const option = optionFromEntry(subTab, entry);
    if (!option) {
      showAlert(BLANK_LABEL_WARNING, "warning");
      return;
    }
    try {
      await operations.add(presetBackend(platform, log), option);
    } catch (error) {
      log.reportError(COMPONENT, `Failed to add ${texts.noun}:`, error);
      showAlert(texts.addFailed, "error");
      return;
    }
    setEntry("");
    await reloadConfig();
    events.emit(operations.event);
  };

  const save = async (current: FilmEditing) => {
    try {
      await operations.update(
        presetBackend(platform, log),
        current.oldValue,
        editedOption(subTab, current.value, current.label),
      );
    } catch (error) {
      log.reportError(COMPONENT, `Failed to update ${texts.noun}:`, error);
      showAlert(texts.saveFailed, "error");
      return;
    }
    setEditing(null);
    await reloadConfig();
    events.emit(operations.event);
  };

  const remove = async (value: string) => {
    try {
      await operations.remove(presetBackend(platform, log), value);
      await reloadConfig();
      events.emit(operations.event);
      showAlert(texts.removed, "success");
    } catch (error) {
      log.reportError(COMPONENT, `Failed to remove ${texts.noun}:`, error);
      showAlert(texts.removeFailed, "error");
    }
  };

  return (
    <div id={`settings-${subTab}`} className="settings-film-panel" role="tabpanel" aria-label={texts.caption}>
      <h3 className="settings-film-panel__title">{texts.caption}</h3>
      <AddOptionRow
        prefix={LOOK.prefix}
        inputClassName="settings-film-add__input"
        placeholder={texts.placeholder}
        action="Add"
        entry={entry}
        onEntry={setEntry}
        onAdd={() => void add()}
      />

      <section className="settings-card" aria-label={texts.builtInHeading}>
        <h4 className="settings-film-section__title">{texts.builtInHeading}</h4>
        <p className="settings-card__text">{texts.builtInCaption}</p>
        <DefaultOptionRows look={LOOK} options={builtIn} />
      </section>

      <section className="settings-card" aria-label={texts.customHeading}>
        <h4 className="settings-film-section__title">{texts.customHeading}</h4>
        <p className="settings-card__text">{texts.customCaption}</p>
        {custom.length === 0 ? (
          <p className="settings-film-empty">{texts.emptyList}</p>
        ) : (
          <CustomOptionRows
            look={LOOK}
            options={custom}
            editing={editing?.subTab === subTab ? editing : null}
            setEditing={setEditing}
            onSave={(current) => void save(current)}
            onEdit={(edit) => setEditing({ subTab, ...edit })}
            onRemove={(option) => setRemoving(option.value)}
          />
        )}
      </section>

      <ConfirmModal
        isOpen={removing !== null}
        onClose={() => setRemoving(null)}
        onConfirm={() => {
          if (removing !== null) void remove(removing);
        }}
        title={texts.removeTitle}
        message={texts.removeText}
        confirmText="Remove"
        cancelText="Cancel"
        confirmButtonStyle="danger"
      />
    </div>
  );
}
