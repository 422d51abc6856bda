// The in-page dialogs every screen uses: a frame with any content, a question with cancel and
// confirm, and a message with one button. Each shows while `isOpen` and never closes itself.
import type { ReactNode } from "react";
import { WindowLayer } from "./WindowLayer";

function CloseCross() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="none" aria-hidden="true">
      <path d="M4 4l8 8M12 4l-8 8" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

interface FrameProps {
  onClose: () => void;
  title: string;
  boxClass: string;
  children: ReactNode;
}

function ModalFrame({ onClose, title, boxClass, children }: FrameProps) {
  return (
    <WindowLayer>
      <div
        className="modal-overlay"
        onClick={(event) => {
          if (event.target === event.currentTarget) onClose();
        }}
      >
        <div
          className={`modal-content ${boxClass}`.trim()}
          role="dialog"
          aria-modal="true"
          aria-label={title}
          onClick={(event) => event.stopPropagation()}
        >
          <div className="modal-header">
            <h3 className="modal-title">{title}</h3>
            <button type="button" className="modal-close" aria-label="Close" onClick={onClose}>
              <CloseCross />
            </button>
          </div>
          <div className="modal-body">{children}</div>
        </div>
      </div>
    </WindowLayer>
  );
}

export interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  title: string;
  children?: ReactNode;
  className?: string;
}

export function Modal({ isOpen, onClose, title, children, className = "" }: ModalProps) {
  if (!isOpen) return null;
  return (
    <ModalFrame onClose={onClose} title={title} boxClass={className}>
      {children}
    </ModalFrame>
  );
}

export interface ConfirmModalProps {
  isOpen: boolean;
  onClose: () => void;
  onConfirm: () => void;
  title: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  confirmButtonStyle?: "primary" | "danger";
}

export function ConfirmModal({
  isOpen,
  onClose,
  onConfirm,
  title,
  message,
  confirmText = "Confirm",
  cancelText = "Cancel",
  confirmButtonStyle = "primary",
}: ConfirmModalProps) {
  if (!isOpen) return null;
  return (
    <ModalFrame onClose={onClose} title={title} boxClass="modal-confirm">
      <p className="modal-message">{message}</p>
      <div className="modal-actions">
        <button type="button" className="modal-button modal-button-secondary" onClick={onClose}>
          {cancelText}
        </button>
        <button
          type="button"
          className={`modal-button modal-button-${confirmButtonStyle}`}
          onClick={() => {
            onConfirm();
            onClose();
          }}
        >
          {confirmText}
        </button>
      </div>
    </ModalFrame>
  );
}

export interface AlertModalProps {
  isOpen: boolean;
  onClose: () => void;
  title: string;
  message: string;
  buttonText?: string;
  type?: "info" | "success" | "warning" | "error";
}

export function AlertModal({ isOpen, onClose, title, message, buttonText = "OK", type = "info" }: AlertModalProps) {
  if (!isOpen) return null;
  return (
    <ModalFrame onClose={onClose} title={title} boxClass={`modal-alert modal-alert-${type}`}>
      <p className="modal-message">{message}</p>
      <div className="modal-actions">
        <button type="button" className="modal-button modal-button-primary" onClick={onClose}>
          {buttonText}
        </button>
      </div>
    </ModalFrame>
  );
}

/** The question before the debug log is emptied, the same from the logs viewer and from
 * Settings. */
export function ClearDebugLogsConfirm(props: Pick<ConfirmModalProps, "isOpen" | "onClose" | "onConfirm">) {
  return (
    <ConfirmModal
      {...props}
      title="Clear Debug Logs"
      message="Are you sure you want to clear all debug logs?"
      confirmText="Clear"
      cancelText="Cancel"
      confirmButtonStyle="danger"
    />
  );
}
