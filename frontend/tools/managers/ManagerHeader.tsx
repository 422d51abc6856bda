// The head of a preset manager: its icon, title and line, and the export and import buttons.
import { ExportIcon, ImportIcon } from "../ToolIconsInline";
import "./managers.css";

export interface ManagerHeaderProps {
  icon: string;
  title: string;
  subtitle: string;
  /** "Cameras", as in "Export Cameras". */
  plural: string;
  onExport: () => void;
  onImport: () => void;
}

export function ManagerHeader({ icon, title, subtitle, plural, onExport, onImport }: ManagerHeaderProps) {
  return (
    <div className="content-header content-header--actions">
      <img src={icon} alt="" className="icon-large-invert" />
      <div className="manager-header__titles">
        <h2 className="section-title">{title}</h2>
        <p className="section-subtitle">{subtitle}</p>
      </div>
      <div className="manager-header__actions">
        <button
          type="button"
          className="icon-action-button"
          title={`Export ${plural}`}
          aria-label={`Export ${plural.toLowerCase()}`}
          onClick={onExport}
        >
          <ExportIcon />
        </button>
        <button
          type="button"
          className="icon-action-button"
          title={`Import ${plural}`}
          aria-label={`Import ${plural.toLowerCase()}`}
          onClick={onImport}
        >
          <ImportIcon />
        </button>
      </div>
    </div>
  );
}
