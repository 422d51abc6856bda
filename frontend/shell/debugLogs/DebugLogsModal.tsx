// The overlay in which the user reads the back end's debug log. Stand-in until the viewer lands.
import { Modal } from "../dialogs/Modal";
import { NotAvailable } from "../NotAvailable";

export interface DebugLogsModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** The log text App last read. */
  text: string;
  /** Reads the log again into `text`. */
  reload: () => Promise<void>;
}

export function DebugLogsModal({ isOpen, onClose }: DebugLogsModalProps) {
  return (
    <Modal isOpen={isOpen} onClose={onClose} title="Debug Logs">
      <NotAvailable id="debug-logs-not-available" title="Debug log viewer" />
    </Modal>
  );
}
