// The tools view: preset managers, renaming, erasing and the Lightroom plug-in. Stand-in until
// its screens land.
import { NotAvailable } from "../shell/NotAvailable";

export interface ToolsViewProps {
  /** Back to the wizard. */
  onBack: () => void;
  /** Photos dropped on the window that the tools view may take. */
  droppedFiles: string[];
  onDroppedFilesConsumed: () => void;
}

export function ToolsView({ onBack }: ToolsViewProps) {
  return <NotAvailable id="tools-not-available" title="Tools & Presets" onBack={onBack} />;
}
