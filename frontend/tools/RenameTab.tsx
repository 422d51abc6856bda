// Stand-in until the rename pattern builder lands.
import { NotAvailable } from "../shell/NotAvailable";

export interface RenameTabProps {
  droppedFiles: string[];
  onDroppedFilesConsumed: () => void;
}

export function RenameTab(_props: RenameTabProps) {
  return <NotAvailable id="tools-rename-not-available" title="RodiVudivu" />;
}
