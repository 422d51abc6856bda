// "Erase Metadata": gather photos by the dialog or a drop, confirm, and remove every tag the
// program writes. Photos that could not be cleared stay listed for another try.
import { useState } from "react";
import { errorText } from "../../bridge/platform";
import { AlertModal, ConfirmModal } from "../../shell/dialogs/Modal";
import { useShell } from "../../shell/ShellContext";
import { ToolIcons } from "../toolIcons";
import {
  baseName,
  confirmMessage,
  eraseButtonText,
  partialMessage,
  selectedText,
  successMessage,
} from "./eraseTexts";
import "./EraseMetadata.css";

export interface EraseMetadataProps {
  /** The photos chosen for erasing; kept by the tools view across tab changes. */
  photos: string[];
  setPhotos: (photos: string[]) => void;
}

const IMAGE_FILTER = {
  name: "Images",
  extensions: ["jpg", "jpeg", "tif", "tiff", "png", "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef", "srw"],
};

export function EraseMetadata({ photos, setPhotos }: EraseMetadataProps) {
  const { platform } = useShell();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [success, setSuccess] = useState("");
  const debug = (message: string) => void platform.invoke("debug_log", { message }).catch(() => {});
  const count = photos.length;

  const browse = async () => {
    try {
      const answer = await platform.dialogs.open({ multiple: true, directory: false, filters: [IMAGE_FILTER] });
      const chosen = Array.isArray(answer) ? answer : typeof answer === "string" ? [answer] : [];
      if (chosen.length > 0) {
        setPhotos(chosen);
        setError("");
      }
    } catch (failure) {
      console.error("Error selecting photos:", failure);
    }
  };

  // One photo at a time, so that the ones ExifTool could not clear are known and kept.
  const erase = async () => {
    setConfirming(false);
    if (count === 0) return;
    const chosen = photos;
    setBusy(true);
    setError("");
    debug("Starting metadata clear operation...");
    const failed: string[] = [];
    let firstError: string | null = null;
    for (const photo of chosen) {
      try {
        const cleared = await platform.invoke("clear_all_metadata", { photoPaths: [photo] });
        if (cleared < 1) failed.push(photo);
      } catch (failure) {
        failed.push(photo);
        firstError ??= errorText(failure);
      }
    }
    const cleared = chosen.length - failed.length;
    if (failed.length === 0) {
      debug(`Successfully cleared metadata from ${chosen.length} photos`);
      setPhotos([]);
      setSuccess(successMessage(chosen.length));
    } else {
      console.error("Failed to clear metadata:", firstError ?? `${failed.length} photos not cleared`);
      debug(`Metadata clear failed: cleared ${cleared} of ${chosen.length} photos${firstError ? `: ${firstError}` : ""}`);
      setPhotos(failed);
      setError(
        cleared === 0 && firstError ? `❌ Failed to clear metadata: ${firstError}` : partialMessage(cleared, chosen.length, firstError),
      );
    }
    setBusy(false);
  };

  return (
    <div id="erase-metadata" className="erase-metadata">
      <div className="content-header">
        <img src={ToolIcons.metadataErase} alt="" className="erase-metadata__header-icon" />
        <div>
          <h2 className="section-title">Erase Metadata</h2>
          <p className="section-subtitle">Completely remove all EXIF, IPTC, and XMP metadata from your images.</p>
        </div>
      </div>
      {count === 0 ? (
        <button type="button" className="erase-metadata__drop" onClick={() => void browse()}>
          <img src={ToolIcons.metadataErase} alt="Erase Metadata" className="erase-metadata__drop-icon" />
          <span className="erase-metadata__drop-title">Drag &amp; Drop Photos Here</span>
          <span className="erase-metadata__drop-hint">or click to browse</span>
        </button>
      ) : (
        <>
          <div className="erase-metadata__list-box">
            <div className="erase-metadata__count">{selectedText(count)}</div>
            <ul className="erase-metadata__list">
              {photos.map((photo, index) => (
                <li key={`${index}:${photo}`}>{baseName(photo)}</li>
              ))}
            </ul>
          </div>
          <div className="erase-metadata__actions">
            <button
              type="button"
              className="btn btn-neutral"
              disabled={busy}
              onClick={() => {
                setPhotos([]);
                setError("");
              }}
            >
              Clear Selection
            </button>
            <button
              type="button"
              className="erase-metadata__erase"
              disabled={busy}
              onClick={() => {
                debug(`User initiated metadata clear for ${count} photos`);
                setConfirming(true);
              }}
            >
              {busy ? (
                "Processing..."
              ) : (
                <>
                  <img src={ToolIcons.trash} alt="" className="erase-metadata__trash" />
                  {eraseButtonText(count)}
                </>
              )}
            </button>
          </div>
        </>
      )}
      {error && (
        <div className="erase-metadata__error" role="alert">
          {error}
        </div>
      )}
      <ConfirmModal
        isOpen={confirming}
        onClose={() => setConfirming(false)}
        onConfirm={() => void erase()}
        title="⚠️ WARNING: This action is PERMANENT"
        message={confirmMessage(count)}
        confirmText="Confirm"
        cancelText="Cancel"
        confirmButtonStyle="danger"
      />
      <AlertModal
        isOpen={success !== ""}
        onClose={() => setSuccess("")}
        title="✅ Metadata Cleared Successfully"
        message={success}
        buttonText="OK"
        type="success"
      />
    </div>
  );
}
