// The empty step: one large target that opens the photo dialog. Drops anywhere on the window
// arrive through the App's drop handling.
import { icons } from "../../ui/icons";
import { pressableProps } from "../../ui/pressableProps";

export function ImportArea({ onBrowse }: { onBrowse: () => void }) {
  return (
    <div id="photo-selection-dropzone" className="photo-selection-import-section" {...pressableProps(onBrowse)}>
      <img className="photo-selection-import-icon" src={icons.importIcon} alt="Import" />
      <p className="photo-selection-import-title">Drag &amp; Drop Your Photos Here</p>
      <p className="photo-selection-import-text">or click anywhere to browse</p>
      <p className="photo-selection-import-formats">
        Supported formats: JPG, TIFF, PNG, DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF, SRW
      </p>
    </div>
  );
}
