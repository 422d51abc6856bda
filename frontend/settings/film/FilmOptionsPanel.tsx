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
import type { PresetBackend } from "../../presets/backend";
import type { FilmFormatOption } from "../../presets/filmConstants";
import { errorText } from "../../bridge/platform";
import { ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import { useSettings } from "../SettingsContext";
import type { FilmSubTab } from "../settingsTabs";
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
  const { platform, events } = useShell();
  const { config, reloadConfig, showAlert } = useSettings();
  const [entry, setEntry] = useViewState(NEW_ENTRY_KEY, "");
  const [editing, setEditing] = useViewState<FilmEditing | null>(EDITING_KEY, null);
  const [removing, setRemoving] = useViewState<string | null>(removingKey(subTab), null);
  const texts = FILM_SUB_TAB_TEXTS[subTab];
  const operations = OPERATIONS[subTab];
  const builtIn = BUILT_IN_OPTIONS[subTab];
  const custom = customOptions<FilmOption>(subTab === "film-types" ? config.filmTypes : config.filmFormats, builtIn);
  // A value stored twice by another writer: the edit, like the save, concerns the first.
  const editedIndex =
    editing?.subTab === subTab ? custom.findIndex((option) => option.value === editing.oldValue) : -1;

  const add = async () => {
    const option = optionFromEntry(subTab, entry);
    if (!option) {
      showAlert(BLANK_LABEL_WARNING, "warning");
      return;
    }
    try {
      await operations.add(platform, option);
    } catch (error) {
      console.error(`Failed to add ${texts.noun}:`, errorText(error));
      showAlert(texts.addFailed, "error");
      return;
    }
    setEntry("");
    await reloadConfig();
    events.emit(operations.event);
  };

  const save = async (current: FilmEditing) => {
    try {
      await operations.update(platform, current.oldValue, editedOption(subTab, current.value, current.label));
    } catch (error) {
      console.error(`Failed to update ${texts.noun}:`, errorText(error));
      showAlert(texts.saveFailed, "error");
      return;
    }
    setEditing(null);
    await reloadConfig();
    events.emit(operations.event);
  };

  const remove = async (value: string) => {
    try {
      await operations.remove(platform, value);
      await reloadConfig();
      events.emit(operations.event);
      showAlert(texts.removed, "success");
    } catch (error) {
      console.error(`Failed to remove ${texts.noun}:`, errorText(error));
      showAlert(texts.removeFailed, "error");
    }
  };

  return (
    <div id={`settings-${subTab}`} className="settings-film-panel" role="tabpanel" aria-label={texts.caption}>
      <h3 className="settings-film-panel__title">{texts.caption}</h3>
      <div className="settings-film-add">
        <input
          type="text"
          className="settings-film-add__input"
          placeholder={texts.placeholder}
          value={entry}
          onChange={(event) => setEntry(event.target.value)}
        />
        <button type="button" className="settings-film-button settings-film-button--green" onClick={() => void add()}>
          Add
        </button>
      </div>

      <section className="settings-card" aria-label={texts.builtInHeading}>
        <h4 className="settings-film-section__title">{texts.builtInHeading}</h4>
        <p className="settings-card__text">{texts.builtInCaption}</p>
        <ul className="settings-film-list">
          {builtIn.map((option) => (
            <li key={option.value} className="settings-film-row">
              <span className="settings-film-row__label">{option.label}</span>
              <span className="settings-film-row__default">Default</span>
            </li>
          ))}
        </ul>
      </section>

      <section className="settings-card" aria-label={texts.customHeading}>
        <h4 className="settings-film-section__title">{texts.customHeading}</h4>
        <p className="settings-card__text">{texts.customCaption}</p>
        {custom.length === 0 ? (
          <p className="settings-film-empty">{texts.emptyList}</p>
        ) : (
          <ul className="settings-film-list">
            {custom.map((option, index) =>
              index === editedIndex && editing ? (
                <li key={`${index}:${option.value}`} className="settings-film-row settings-film-row--editing">
                  <input
                    type="text"
                    className="settings-film-edit__value"
                    placeholder="Value"
                    value={editing.value}
                    onChange={(event) => setEditing({ ...editing, value: event.target.value })}
                  />
                  <input
                    type="text"
                    className="settings-film-edit__label"
                    placeholder="Label"
                    value={editing.label}
                    onChange={(event) => setEditing({ ...editing, label: event.target.value })}
                  />
                  <button
                    type="button"
                    className="settings-film-button settings-film-button--green"
                    onClick={() => void save(editing)}
                  >
                    Save
                  </button>
                  <button
                    type="button"
                    className="settings-film-button settings-film-button--grey"
                    onClick={() => setEditing(null)}
                  >
                    Cancel
                  </button>
                </li>
              ) : (
                <li key={`${index}:${option.value}`} className="settings-film-row">
                  <span className="settings-film-row__label">{option.label}</span>
                  <span className="settings-film-row__actions">
                    <button
                      type="button"
                      className="settings-film-button settings-film-button--violet"
                      onClick={() =>
                        setEditing({ subTab, oldValue: option.value, value: option.value, label: option.label })
                      }
                    >
                      Edit
                    </button>
                    <button
                      type="button"
                      className="settings-film-button settings-film-button--red"
                      onClick={() => setRemoving(option.value)}
                    >
                      Remove
                    </button>
                  </span>
                </li>
              ),
            )}
          </ul>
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
