// The overlay in which the user reads the back end's debug log. App owns the open flag and
// the text; this view reads again, and clears after asking.
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { ClearDebugLogsConfirm } from "../../ui/dialogs/Modal";
import { useShell } from "../../ui/ShellContext";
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

/** Blocks laid out when the log is opened: its start, where the viewer opens. */
export const FIRST_CHUNKS = 2;
/** Blocks added below when the user scrolls near the end of what is shown. */
export const MORE_CHUNKS = 2;
/** How near the end (in views' heights) the next blocks are added. */
const NEAR_END_VIEWS = 1;

/** The log as read-only text in blocks of lines, opened at its start. Only the first blocks
 * are laid out at first and later ones are added as the user scrolls down, so a log of many
 * megabytes opens at once. Text only: nothing in the log is read as markup. */
function LogText({ text }: { text: string }) {
  const chunks = useMemo(() => logChunks(text), [text]);
  // The blocks shown, for the chunks they were counted on: a text read again keeps as many
  // as the user had reached, so a refresh does not move what they were reading.
  const [shown, setShown] = useState({ chunks, to: FIRST_CHUNKS });
  let reached = shown.to;
  if (shown.chunks !== chunks) {
    reached = Math.max(FIRST_CHUNKS, shown.to);
    setShown({ chunks, to: reached });
  }
  const to = Math.min(chunks.length, reached);
  const view = useRef<HTMLDivElement>(null);
  const selectAllPending = useRef(false);

  useLayoutEffect(() => {
    const element = view.current;
    if (element && selectAllPending.current) {
      selectAllPending.current = false;
      selectContents(element);
    }
  }, [to]);

  const showLater = (count: number) => {
    if (to >= chunks.length) return;
    setShown({ chunks, to: Math.min(chunks.length, to + count) });
  };

  const onScroll = () => {
    const element = view.current;
    if (!element) return;
    const left = element.scrollHeight - element.scrollTop - element.clientHeight;
    if (left <= element.clientHeight * NEAR_END_VIEWS) showLater(MORE_CHUNKS);
  };

  // Select-all takes the whole log, not the whole page: the blocks not shown yet first.
  const selectLog = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key.toLowerCase() !== "a" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    if (to >= chunks.length) {
      selectContents(event.currentTarget);
      return;
    }
    selectAllPending.current = true;
    showLater(chunks.length);
  };
  return (
    <div
      id="debug-logs-modal-text"
      ref={view}
      className="debug-logs-modal-text"
      role="textbox"
      aria-readonly="true"
      aria-multiline="true"
      aria-label="Debug log"
      aria-placeholder={DEBUG_LOG_PLACEHOLDER}
      tabIndex={0}
      onKeyDown={selectLog}
      onScroll={onScroll}
    >
      {chunks.length === 0 ? (
        <span className="debug-logs-modal-text__placeholder">{DEBUG_LOG_PLACEHOLDER}</span>
      ) : (
        chunks.slice(0, to).map((chunk, i) => (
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

function selectContents(element: HTMLElement) {
  const range = document.createRange();
  range.selectNodeContents(element);
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

export function DebugLogsModal({ isOpen, onClose, text, reload }: DebugLogsModalProps) {
  const { platform, log } = useShell();
  const [confirmOpen, setConfirmOpen] = useState(false);

  const clear = async () => {
    setConfirmOpen(false);
    try {
      await platform.invoke("clear_debug_logs_with_message", { message: CLEARED_FROM_VIEWER });
    } catch (error) {
      log.reportError("DebugLogsModal", "Failed to clear debug logs:", error);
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
              <button
                type="button"
                className="debug-logs-modal-close"
                title="Close"
                aria-label="Close"
                onClick={onClose}
              >
                ×
              </button>
            </div>
            <div id="debug-logs-modal-content" className="debug-logs-modal-content">
              <div className="debug-logs-modal-actions">
                <button
                  type="button"
                  className="debug-logs-modal-button debug-logs-modal-button--refresh"
                  onClick={() => void reload()}
                >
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
      <ClearDebugLogsConfirm
        isOpen={confirmOpen}
        onClose={() => setConfirmOpen(false)}
        onConfirm={() => void clear()}
      />
    </>
  );
}
