// The overlay in which the user reads the back end's debug log. App owns the open flag and
// the text; this view reads again, and clears after asking.
import { useMemo, useState, type KeyboardEvent } from "react";
import { errorText } from "../../bridge/platform";
import { ConfirmModal } from "../dialogs/Modal";
import { useShell } from "../ShellContext";
import "./DebugLogsModal.css";
import { logChunks } from "./logChunks";

export interface DebugLogsModalProps {
  isOpen: boolean;
  onClose: () => void;
  /** The log text App last read. */
  text: string;
  /** Reads the log again into `text`. */
  reload: () => Promise<void>;
}

export const CLEARED_FROM_VIEWER = "Cleared from debug logs modal";
export const DEBUG_LOG_PLACEHOLDER = "Debug logs will appear here when debug mode is enabled...";
const LINE_HEIGHT_PX = 16;

/** The log as read-only text in blocks of lines; blocks out of view are not laid out, so a
 * log of many megabytes opens at once. Text only: nothing in the log is read as markup. */
function LogText({ text }: { text: string }) {
  const chunks = useMemo(() => logChunks(text), [text]);
  // Select-all takes the log, not the whole page.
  const selectLog = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key.toLowerCase() !== "a" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    const range = document.createRange();
    range.selectNodeContents(event.currentTarget);
    const selection = window.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
  };
  return (
    <div
      id="debug-logs-modal-text"
      className="debug-logs-modal-text"
      role="textbox"
      aria-readonly="true"
      aria-multiline="true"
      aria-label="Debug log"
      aria-placeholder={DEBUG_LOG_PLACEHOLDER}
      tabIndex={0}
      onKeyDown={selectLog}
    >
      {chunks.length === 0 ? (
        <span className="debug-logs-modal-text__placeholder">{DEBUG_LOG_PLACEHOLDER}</span>
      ) : (
        chunks.map((chunk, i) => (
          <pre
            key={i}
            className="debug-logs-modal-text__chunk"
            style={{ containIntrinsicBlockSize: `auto ${chunk.lines * LINE_HEIGHT_PX}px` }}
          >
            {chunk.text}
          </pre>
        ))
      )}
    </div>
  );
}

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
              <LogText text={text} />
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
