// Stand-in until the panel lands.
import { NotAvailable } from "../../shell/NotAvailable";

export interface EraseMetadataProps {
  /** The photos chosen for erasing; kept by the tools view across tab changes. */
  photos: string[];
  setPhotos: (photos: string[]) => void;
}

export function EraseMetadata(_props: EraseMetadataProps) {
  return <NotAvailable id="tools-erase-not-available" title="Erase Metadata" />;
}
