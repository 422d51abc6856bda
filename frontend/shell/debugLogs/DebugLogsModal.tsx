// The overlay in which the user reads the back end's debug log. App owns the open flag and
// the text; this view reads again, and clears after asking.
import { useState } from "react";
import { errorText } from "../../bridge/platform";
import { ConfirmModal } from "../dialogs/Modal";
import { useShell } from "../ShellContext";
import "./DebugLogsModal.css";

export interface DebugLogsModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** The log text App last read. */
  text: string;
  /** Reads the log again into `text`. */
  reload: () => Promise<void>;
}

export const CLEARED_FROM_VIEWER = "Cleared from debug logs modal";

export function DebugLogsModal({ isOpen, onClose, text, reload }: DebugLogsModalProps) {
  const { platform } = useShell();
  const [confirmOpen, setConfirmOpen] = useState(false);

  const clear = async () => {
    setConfirmOpen(false);
    try {
      await platform.invoke("clear_debug_logs_with_message", { message: CLEARED_FROM_VIEWER });
    } catch (error) {
      console.error("Failed to clear debug logs:", errorText(error));
      return;
    }
    await reload();
  };

  return (
    <>
      {isOpen && (
        <div id="debug-logs-modal-overlay" className="debug-logs-modal-overlay" onClick={onClose}>
          <div
            id="debug-logs-modal-container"
            className="debug-logs-modal-container"
            role="dialog"
            aria-modal="true"
            aria-label="Debug Logs"
            onClick={(event) => event.stopPropagation()}
          >
            <div id="debug-logs-modal-header" className="debug-logs-modal-header">
              <h2 className="debug-logs-modal-title">Debug Logs</h2>
              <button type="button" className="debug-logs-modal-close" title="Close" aria-label="Close" onClick={onClose}>
                ×
              </button>
            </div>
            <div id="debug-logs-modal-content" className="debug-logs-modal-content">
              <div className="debug-logs-modal-actions">
                <button type="button" className="debug-logs-modal-button debug-logs-modal-button--refresh" onClick={() => void reload()}>
                  Refresh
                </button>
                <button
                  type="button"
                  className="debug-logs-modal-button debug-logs-modal-button--clear"
                  onClick={() => setConfirmOpen(true)}
                >
                  Clear Logs
                </button>
              </div>
              <textarea
                id="debug-logs-modal-text"
                className="debug-logs-modal-text"
                readOnly
                value={text}
                placeholder="Debug logs will appear here when debug mode is enabled..."
                aria-label="Debug log"
              />
            </div>
          </div>
        </div>
      )}
      <ConfirmModal
        isOpen={confirmOpen}
        onClose={() => setConfirmOpen(false)}
        onConfirm={() => void clear()}
        title="Clear Debug Logs"
        message="Are you sure you want to clear all debug logs?"
        confirmText="Clear"
        cancelText="Cancel"
        confirmButtonStyle="danger"
      />
    </>
  );
}
