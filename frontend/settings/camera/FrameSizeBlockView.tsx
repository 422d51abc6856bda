// One film format's frame sizes: the built-in ones, the add row and the user's own.
import { useId } from "react";
import { presetBackend } from "../../presets/backend";
import { addUserFrameSizeOption, updateUserFrameSizeOption } from "../../presets/frameSizeConfig";
import { useShell } from "../../ui/ShellContext";
import { BLANK_LABEL_WARNING, derivedOption } from "../film/filmEntries";
import { useSettings } from "../SettingsContext";
import {
  CAMERA_SETTINGS,
  useFrameSizeEditing,
  useFrameSizeRemoval,
  useNewEntries,
  type FrameSizeEditing,
} from "./cameraViewState";
import type { FrameSizeBlock } from "./frameSizeBlocks";
import { AddOptionRow, CustomOptionRows, DefaultOptionRows, type OptionRowsLook } from "../shared/OptionRows";

const FIELD = "settings-camera-input settings-camera-edit__field";
const LOOK: OptionRowsLook = { prefix: "settings-camera", valueInput: FIELD, labelInput: FIELD };

export function FrameSizeBlockView({ block }: { block: FrameSizeBlock }) {
  const { platform, log } = useShell();
  const { reloadConfig, showAlert } = useSettings();
  const [entries, setEntries] = useNewEntries();
  const [editing, setEditing] = useFrameSizeEditing();
  const [, setRemoval] = useFrameSizeRemoval();
  const { format, defaults, custom } = block;
  const entry = Object.prototype.hasOwnProperty.call(entries, format.value) ? entries[format.value] : "";
  const setEntry = (text: string) => setEntries((previous) => ({ ...previous, [format.value]: text }));
  // Stored values may hold blanks, which an id reference cannot.
  const headingId = useId();

  const add = async () => {
    const option = derivedOption(entry);
    if (!option) {
      showAlert(BLANK_LABEL_WARNING, "warning");
      return;
    }
    try {
      await addUserFrameSizeOption(presetBackend(platform, log), format.value, option);
    } catch (error) {
      log.reportError(CAMERA_SETTINGS, "Failed to add camera frame size:", error);
      showAlert("Failed to add camera frame size. It may already exist.", "error");
      return;
    }
    setEntry("");
    await reloadConfig();
  };

  const save = async (current: FrameSizeEditing) => {
    try {
      await updateUserFrameSizeOption(presetBackend(platform, log), current.format, current.oldValue, {
        value: current.value,
        label: current.label,
      });
    } catch (error) {
      log.reportError(CAMERA_SETTINGS, "Failed to update camera frame size:", error);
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
      {defaults.length > 0 && <DefaultOptionRows look={LOOK} options={defaults} />}
      <AddOptionRow
        prefix={LOOK.prefix}
        inputClassName="settings-camera-input settings-camera-add__input"
        placeholder="Label (e.g., XPAN)"
        action="Add Custom"
        entry={entry}
        onEntry={setEntry}
        onAdd={() => void add()}
      />
      {custom.length > 0 && (
        <CustomOptionRows
          look={LOOK}
          options={custom}
          editing={editing?.format === format.value ? editing : null}
          setEditing={setEditing}
          onSave={(current) => void save(current)}
          onEdit={(edit) => setEditing({ format: format.value, ...edit })}
          onRemove={(size) => setRemoval({ format: format.value, value: size.value })}
        />
      )}
    </section>
  );
}
