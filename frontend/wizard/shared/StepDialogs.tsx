// The dialogs the preset steps share: the error that a failed action leaves, and the question
// whether a preset saved on Continue should replace the one of the same name.
import { AlertModal, ConfirmModal } from "../../ui/dialogs/Modal";

export interface ErrorAlertProps {
  /** The text shown; null while no error is open. */
  message: string | null;
  onClose: () => void;
}

export function ErrorAlert({ message, onClose }: ErrorAlertProps) {
  return (
    <AlertModal
      isOpen={message !== null}
      onClose={onClose}
      title="Error"
      message={message ?? ""}
      buttonText="OK"
      type="error"
    />
  );
}

export interface UpdateQuestionProps {
  isOpen: boolean;
  /** "Camera", "Film" or "Lens": the title's word, and in lower case the message's. */
  noun: string;
  /** The sidebar the preset stands in, e.g. "My Lenses". */
  listName: string;
  /** The name the preset is saved under. */
  name: string;
  onClose: () => void;
  onConfirm: () => void;
}

export function UpdateQuestion({ isOpen, noun, listName, name, onClose, onConfirm }: UpdateQuestionProps) {
  return (
    <ConfirmModal
      isOpen={isOpen}
      onClose={onClose}
      onConfirm={onConfirm}
      title={`Update Existing ${noun}?`}
      message={`A ${noun.toLowerCase()} named "${name}" already exists in ${listName}. Update it?`}
      confirmText="Update"
      cancelText="Cancel"
    />
  );
}
