// "Erase Metadata": gather photos by the dialog or a drop, confirm, and remove every tag the
// program writes. Photos that could not be cleared stay listed for another try.
import { useState } from "react";
import { errorText } from "../../bridge/platform";
import { PICKER_EXTENSIONS } from "../../lib/photoFormats";
import { AlertModal, ConfirmModal } from "../../ui/dialogs/Modal";
import { useShell } from "../../ui/ShellContext";
import { ToolIcons } from "../../ui/toolIcons";
import { baseName, confirmMessage, eraseButtonText, partialMessage, selectedText, successMessage } from "./eraseTexts";
import { clearReason } from "./clearReason";
import "./EraseMetadata.css";

export interface EraseMetadataProps {
  /** The photos chosen for erasing; kept by the tools view across tab changes. */
  photos: string[];
  setPhotos: (photos: string[]) => void;
}

const COMPONENT = "EraseMetadata";
/** For a photo the back end counted out without a reason (it names one for every photo). */
const NOT_CLEARED = "not cleared";

const IMAGE_FILTER = {
  name: "Images",
  extensions: [...PICKER_EXTENSIONS],
};

export function EraseMetadata({ photos, setPhotos }: EraseMetadataProps) {
  const { platform, log } = useShell();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [success, setSuccess] = useState("");
  // A progress line that does not reach the debug log changes nothing about the erase.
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
      log.reportError(COMPONENT, "Error selecting photos:", failure);
    }
  };

  // One photo at a time, so that the ones ExifTool could not clear are known and kept. A
  // photo that was not cleared is answered with the back end's reason; a thrown error means
  // ExifTool could not be found or started, which every later photo would meet again, so the
  // erase stops there.
  const erase = async () => {
    setConfirming(false);
    if (count === 0) return;
    const chosen = photos;
    setBusy(true);
    setError("");
    debug("Starting metadata clear operation...");
    const failed: { photo: string; reason: string }[] = [];
    let stopped: { error: string; rest: string[] } | null = null;
    for (const [index, photo] of chosen.entries()) {
      try {
        const answer = await platform.invoke("clear_all_metadata", { photoPaths: [photo] });
        if (answer.cleared < 1) failed.push({ photo, reason: answer.failures[0]?.reason.trim() || NOT_CLEARED });
      } catch (failure) {
        stopped = { error: errorText(failure), rest: chosen.slice(index) };
        break;
      }
    }
    const kept = [...failed.map((f) => f.photo), ...(stopped?.rest ?? [])];
    const cleared = chosen.length - kept.length;
    if (kept.length === 0) {
      debug(`Successfully cleared metadata from ${chosen.length} photos`);
      setPhotos([]);
      setSuccess(successMessage(chosen.length));
    } else if (stopped) {
      log.reportError(COMPONENT, "Failed to clear metadata:", stopped.error);
      debug(`Metadata clear failed: ${stopped.error}`);
      setPhotos(kept);
      setError(
        cleared === 0
          ? `❌ Failed to clear metadata: ${stopped.error}`
          : partialMessage(cleared, chosen.length, stopped.error),
      );
    } else {
      log.reportError(COMPONENT, "Failed to clear metadata:", `${failed.length} photos not cleared`);
      debug(`Metadata clear failed: cleared ${cleared} of ${chosen.length} photos`);
      // Each photo by name, so that the message says which of those listed met which reason.
      const reasons: string[] = [];
      for (const { photo, reason } of failed) {
        reasons.push(`${baseName(photo)}: ${await clearReason(platform.invoke, photo, reason)}`);
      }
      setPhotos(kept);
      setError(partialMessage(cleared, chosen.length, reasons.join("; ")));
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
