// The dialogs a manager opens over its page: the delete question for the selected preset and,
// during an import, the conflicts of incoming presets with stored ones.
import type { PresetKind } from "../../bridge/records";
import { ConfirmModal } from "../../ui/dialogs/Modal";
import { ImportConflictsModal } from "../../ui/importConflicts/ImportConflictsModal";
import type { PresetManager } from "./usePresetManager";

export function ManagerDialogs<K extends PresetKind, F>({ manager }: { manager: PresetManager<K, F> }) {
  return (
    <>
      <ConfirmModal
        isOpen={manager.confirm.open}
        onClose={manager.confirm.close}
        onConfirm={() => void manager.confirm.confirmDelete()}
        title="Confirm Delete"
        message={manager.confirm.message}
        confirmButtonStyle="danger"
      />
      <ImportConflictsModal {...manager.transfer.conflicts} />
    </>
  );
}
