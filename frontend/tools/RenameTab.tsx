// The tools view's RodiVudivu tab: the rename pattern builder, taking the photos dropped on
// the window.
import { RodiVudivu } from "./rename";

export interface RenameTabProps {
  droppedFiles: string[];
  onDroppedFilesConsumed: () => void;
}

export function RenameTab({ droppedFiles, onDroppedFilesConsumed }: RenameTabProps) {
  return (
    <RodiVudivu droppedFiles={droppedFiles} onDroppedFilesConsumed={onDroppedFilesConsumed} hideUseExistingFilenames />
  );
}
