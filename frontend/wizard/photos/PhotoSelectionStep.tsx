// Step 1: choosing the roll's scans, through the open dialog or a drop onto the window.
// This first form lists the chosen files; previews come with the full photo selection.
import { useEffect, useState } from "react";
import { errorText } from "../../bridge/platform";
import { icons } from "../../shell/icons";
import { useShell } from "../../shell/ShellContext";
import { IMAGE_EXTENSIONS } from "../state";

export interface PhotoSelectionStepProps {
  onPhotosSelected: (photos: string[], scanDates?: Record<string, string>) => void;
  droppedFiles: string[];
  onDroppedFilesConsumed: () => void;
}

function fileName(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? path : path.slice(slash + 1);
}

export function PhotoSelectionStep({
  onPhotosSelected,
  droppedFiles,
  onDroppedFilesConsumed,
}: PhotoSelectionStepProps) {
  const { platform, log } = useShell();
  const [photos, setPhotos] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (droppedFiles.length === 0) return;
    setPhotos(droppedFiles);
    onDroppedFilesConsumed();
  }, [droppedFiles, onDroppedFilesConsumed]);

  const choose = async () => {
    setError(null);
    try {
      const chosen = await platform.dialogs.open({
        title: "Select Photos",
        multiple: true,
        filters: [{ name: "Images", extensions: IMAGE_EXTENSIONS.map((e) => e.slice(1)) }],
      });
      if (chosen === null) return;
      const list = Array.isArray(chosen) ? chosen : [chosen];
      if (list.length > 0) setPhotos(list);
    } catch (e) {
      setError(errorText(e));
      void log.logError("PhotoSelection", `Failed to open the photo dialog: ${errorText(e)}`);
    }
  };

  return (
    <div id="photo-selection-step">
      <div id="photo-selection-header">
        <img className="wizard-step-header-icon" src={icons.selectPhotos} alt="select photos" />
        <div>
          <h2 className="photo-selection-title">Select Photos</h2>
          <p className="photo-selection-subtitle">Choose the scans of one roll, or drop them here.</p>
        </div>
      </div>
      <div id="photo-selection-content">
        <button type="button" id="photo-selection-choose-button" className="btn btn-success" onClick={choose}>
          <img src={icons.importIcon} alt="" className="photo-selection-choose-icon" />
          Select Photos
        </button>
        {error !== null && (
          <p id="photo-selection-error" className="photo-selection-error">
            {error}
          </p>
        )}
        {photos.length > 0 && (
          <>
            <p id="photo-selection-count">
              {photos.length} {photos.length === 1 ? "photo" : "photos"} selected
            </p>
            <ol id="photo-selection-list">
              {photos.map((path, index) => (
                <li key={`${index}-${path}`} title={path}>
                  {fileName(path)}
                </li>
              ))}
            </ol>
            <p className="photo-selection-note">Previews are not available yet.</p>
            <button
              type="button"
              id="photo-selection-continue-button"
              className="btn btn-success"
              onClick={() => onPhotosSelected(photos)}
            >
              Continue
            </button>
          </>
        )}
      </div>
    </div>
  );
}
