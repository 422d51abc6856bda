// The head of a preset manager: its icon, title and line, and the export and import buttons.
import type { PresetKindTraits } from "../../presets/presetKinds";
import { ExportIcon, ImportIcon } from "../ToolIconsInline";
import type { BackupTransfer } from "./useBackupTransfer";
import "./managers.css";

export interface ManagerHeaderProps {
  /** The kind's drawing and its plural, as in "Export Cameras". */
  kind: Pick<PresetKindTraits<"camera" | "film" | "lens">, "toolIcon" | "plural">;
  title: string;
  subtitle: string;
  transfer: BackupTransfer;
}

const ACTIONS = [
  { verb: "Export", Icon: ExportIcon, run: (transfer: BackupTransfer) => transfer.exportPresets() },
  { verb: "Import", Icon: ImportIcon, run: (transfer: BackupTransfer) => transfer.importPresets() },
] as const;

export function ManagerHeader({ kind, title, subtitle, transfer }: ManagerHeaderProps) {
  const { toolIcon: icon, plural } = kind;
  return (
    <div className="content-header content-header--actions">
      <img src={icon} alt="" className="icon-large-invert" />
      <div className="manager-header__titles">
        <h2 className="section-title">{title}</h2>
        <p className="section-subtitle">{subtitle}</p>
      </div>
      <div className="manager-header__actions">
        {ACTIONS.map(({ verb, Icon, run }) => (
          <button
            key={verb}
            type="button"
            className="icon-action-button"
            title={`${verb} ${plural}`}
            aria-label={`${verb} ${plural.toLowerCase()}`}
            onClick={() => void run(transfer)}
          >
            <Icon />
          </button>
        ))}
      </div>
    </div>
  );
}
