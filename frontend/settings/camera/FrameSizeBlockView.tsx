// One film format's frame sizes: the built-in ones, the add row and the user's own.
import { useId } from "react";
import { errorText } from "../../bridge/platform";
import { addUserFrameSizeOption, updateUserFrameSizeOption } from "../../presets/frameSizeConfig";
import { useShell } from "../../shell/ShellContext";
import { BLANK_LABEL_WARNING, derivedOption } from "../film/filmEntries";
import { useSettings } from "../SettingsContext";
import { useFrameSizeEditing, useFrameSizeRemoval, useNewEntries, type FrameSizeEditing } from "./cameraViewState";
import type { FrameSizeBlock } from "./frameSizeBlocks";

export function FrameSizeBlockView({ block }: { block: FrameSizeBlock }) {
  const { platform } = useShell();
  const { reloadConfig, showAlert } = useSettings();
  const [entries, setEntries] = useNewEntries();
  const [editing, setEditing] = useFrameSizeEditing();
  const [, setRemoval] = useFrameSizeRemoval();
  const { format, defaults, custom } = block;
  const entry = Object.prototype.hasOwnProperty.call(entries, format.value) ? entries[format.value] : "";
  const setEntry = (text: string) => setEntries((previous) => ({ ...previous, [format.value]: text }));
  // A value stored twice: the edit, like the save, concerns the first.
  const editedIndex =
    editing?.format === format.value ? custom.findIndex((size) => size.value === editing.oldValue) : -1;
  // Stored values may hold blanks, which an id reference cannot.
  const headingId = useId();

  const add = async () => {
    const option = derivedOption(entry);
    if (!option) {
      showAlert(BLANK_LABEL_WARNING, "warning");
      return;
    }
    try {
      await addUserFrameSizeOption(platform, format.value, option);
    } catch (error) {
      console.error("Failed to add camera frame size:", errorText(error));
      showAlert("Failed to add camera frame size. It may already exist.", "error");
      return;
    }
    setEntry("");
    await reloadConfig();
  };

  const save = async (current: FrameSizeEditing) => {
    try {
      await updateUserFrameSizeOption(platform, current.format, current.oldValue, {
        value: current.value,
        label: current.label,
      });
    } catch (error) {
      console.error("Failed to update camera frame size:", errorText(error));
      showAlert("Failed to update camera frame size. It may already exist.", "error");
      return;
    }
    setEditing(null);
    await reloadConfig();
  };

  return (
    <section className="settings-camera-block" aria-labelledby={headingId}>
      <h4 id={headingId} className="settings-camera-block__title">
        {format.label}
      </h4>
      {defaults.length > 0 && (
        <ul className="settings-camera-list">
          {defaults.map((size) => (
            <li key={size.value} className="settings-camera-row">
              <span className="settings-camera-row__label">{size.label}</span>
              <span className="settings-camera-row__default">Default</span>
            </li>
          ))}
        </ul>
      )}
      <div className="settings-camera-add">
        <input
          type="text"
          className="settings-camera-input settings-camera-add__input"
          placeholder="Label (e.g., XPAN)"
          value={entry}
          onChange={(event) => setEntry(event.target.value)}
        />
        <button type="button" className="settings-camera-button settings-camera-button--green" onClick={() => void add()}>
          Add Custom
        </button>
      </div>
      {custom.length > 0 && (
        <ul className="settings-camera-list">
          {custom.map((size, index) =>
            index === editedIndex && editing ? (
              <li key={`${index}:${size.value}`} className="settings-camera-row settings-camera-row--editing">
                <input
                  type="text"
                  className="settings-camera-input settings-camera-edit__field"
                  placeholder="Value"
                  value={editing.value}
                  onChange={(event) => setEditing({ ...editing, value: event.target.value })}
                />
                <input
                  type="text"
                  className="settings-camera-input settings-camera-edit__field"
                  placeholder="Label"
                  value={editing.label}
                  onChange={(event) => setEditing({ ...editing, label: event.target.value })}
                />
                <button
                  type="button"
                  className="settings-camera-button settings-camera-button--green"
                  onClick={() => void save(editing)}
                >
                  Save
                </button>
                <button
                  type="button"
                  className="settings-camera-button settings-camera-button--grey"
                  onClick={() => setEditing(null)}
                >
                  Cancel
                </button>
              </li>
            ) : (
              <li key={`${index}:${size.value}`} className="settings-camera-row">
                <span className="settings-camera-row__label">{size.label}</span>
                <span className="settings-camera-row__actions">
                  <button
                    type="button"
                    className="settings-camera-button settings-camera-button--violet"
                    onClick={() =>
                      setEditing({ format: format.value, oldValue: size.value, value: size.value, label: size.label })
                    }
                  >
                    Edit
                  </button>
                  <button
                    type="button"
                    className="settings-camera-button settings-camera-button--red"
                    onClick={() => setRemoval({ format: format.value, value: size.value })}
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
  );
}
