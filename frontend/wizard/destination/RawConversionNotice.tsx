// The notice that the roll's camera-raw photos will be written as DNG files.
import { useState } from "react";
import { Modal } from "../../ui/dialogs/Modal";
import { dismissNotice, rawNoticeCountText } from "./rawNotice";

export interface RawConversionNoticeProps {
  isOpen: boolean;
  onClose: () => void;
  rawFileCount: number;
}

export function RawConversionNotice({ isOpen, onClose, rawFileCount }: RawConversionNoticeProps) {
  const [dontShow, setDontShow] = useState(false);
  if (!isOpen) return null;
  const close = () => {
    if (dontShow) dismissNotice();
    setDontShow(false);
    onClose();
  };
  return (
    <Modal isOpen onClose={close} title="RAW File Conversion Notice" className="raw-notice">
      <p className="modal-message">{rawNoticeCountText(rawFileCount)}</p>
      <p className="modal-message">
        Due to limitations in proprietary RAW formats, these files will be converted to DNG (Digital Negative) format.
        This conversion allows GrainLedger to write the required metadata (including camera Make and Model) while
        preserving image quality and file integrity.
      </p>
      <p className="modal-message raw-notice-small">
        The conversion process is automatic and happens during metadata writing. Your original files remain unchanged
        until the conversion is complete.
      </p>
      <label className="raw-notice-check" htmlFor="dont-show-again">
        <input
          id="dont-show-again"
          type="checkbox"
          checked={dontShow}
          onChange={(event) => setDontShow(event.target.checked)}
        />
        Don't show this notice again
      </label>
      <div className="modal-actions">
        <button type="button" className="modal-button modal-button-primary raw-notice-continue" onClick={close}>
          Continue
        </button>
      </div>
    </Modal>
  );
}
