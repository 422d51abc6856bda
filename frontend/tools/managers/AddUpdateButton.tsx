// The form's submit button: "+ Add …" for a new preset, "Update …" while one is edited, named
// after the preset once the form composes a name, else after the kind.
import type { PresetKind } from "../../bridge/records";
import type { PresetManager } from "./usePresetManager";

export interface AddUpdateButtonProps<K extends PresetKind, F> {
  manager: PresetManager<K, F>;
  name: string | null;
  onClick: () => void;
  /** A class of the kind's own layout, after the shared ones. */
  className?: string;
}

export function AddUpdateButton<K extends PresetKind, F>({
  manager,
  name,
  onClick,
  className,
}: AddUpdateButtonProps<K, F>) {
  const editing = Boolean(manager.editingId);
  const shown = name ?? manager.traits.singular;
  return (
    <button
      type="button"
      className={`btn-add-update${editing ? " update" : ""}${className ? ` ${className}` : ""}`}
      onClick={onClick}
    >
      {editing ? `Update ${shown}` : `+ Add ${shown}`}
    </button>
  );
}
