// The heading row of a manager's add/edit form: the preset's name, renamed in place, once
// there is one to show (else the form's heading), and "Cancel Edit" while a preset is edited.
import type { Dispatch, SetStateAction } from "react";
import { EditableName } from "./EditableName";

export interface FormHeadingProps {
  /** The name the form would save, or null while there is none yet. */
  shownName: string | null;
  /** The name typed by the user, or null to follow the composed one. */
  customName: string | null;
  composedName: string | null;
  setCustomName: Dispatch<SetStateAction<string | null>>;
  renaming: boolean;
  setRenaming: (renaming: boolean) => void;
  /** The heading without a name: one text for adding, one for editing. */
  heading: string;
  editing: boolean;
  onCancelEdit: () => void;
}

export function FormHeading(props: FormHeadingProps) {
  const { shownName, customName, composedName, setCustomName, renaming, setRenaming } = props;
  return (
    <div className="flex-between section-header-row">
      {shownName ? (
        <EditableName
          shown={shownName}
          value={customName ?? composedName ?? ""}
          renaming={renaming}
          onStart={() => setRenaming(true)}
          onChange={(text) => setCustomName(text)}
          onEnd={() => {
            setRenaming(false);
            // A name emptied while renaming follows the composed one again.
            setCustomName((name) => (name ? name : null));
          }}
          onEscape={() => {
            setCustomName(null);
            setRenaming(false);
          }}
        />
      ) : (
        <h3 className="section-title-small">{props.heading}</h3>
      )}
      {props.editing && (
        <button type="button" className="btn-cancel" onClick={props.onCancelEdit}>
          Cancel Edit
        </button>
      )}
    </div>
  );
}
