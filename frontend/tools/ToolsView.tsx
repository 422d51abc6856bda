// The "Tools & Presets" view: six tabs, one panel at a time (opening on the tab it is given),
// the drop routing to the tabs that take photos, and the one alert the panels share.
import { useEffect, useState } from "react";
import { useAlert } from "../ui/dialogs/alerts";
import { AlertModal } from "../ui/dialogs/Modal";
import { usePageEvent } from "../ui/ShellContext";
import { TabButton } from "../ui/TabButton";
import { CameraManager } from "./cameras/CameraManager";
import { EraseMetadata } from "./erase/EraseMetadata";
import { FilmManager } from "./films/FilmManager";
import { LensManager } from "./lenses/LensManager";
import { LightroomPluginPanel } from "./plugin/LightroomPluginPanel";
import { RodiVudivu } from "../ui/rename/RodiVudivu";
import { tabForMenuName, TOOLS_TABS, type ToolsTab } from "./toolsTabs";
import "./ToolsView.css";

export interface ToolsViewProps {
  /** The tab to open on, as the Tools menu names it; the Cameras tab without. */
  initialTab?: string;
  /** Back to the wizard. */
  onBack: () => void;
  /** Photos dropped on the window that the tools view may take. */
  droppedFiles: string[];
  onDroppedFilesConsumed: () => void;
}

export function ToolsView({ initialTab, onBack, droppedFiles, onDroppedFilesConsumed }: ToolsViewProps) {
  const [tab, setTab] = useState<ToolsTab>(() => tabForMenuName(initialTab) ?? "cameras");
  const [erasePhotos, setErasePhotos] = useState<string[]>([]);
  const { showAlert, props: alert } = useAlert();

  usePageEvent("selectToolsTab", (name) => {
    const chosen = tabForMenuName(name);
    if (chosen) setTab(chosen);
  });

  // Erase Metadata takes a drop at once; on other tabs the photos wait with the App.
  useEffect(() => {
    if (tab === "metadata" && droppedFiles.length > 0) {
      setErasePhotos(droppedFiles);
      onDroppedFilesConsumed();
    }
  }, [tab, droppedFiles, onDroppedFilesConsumed]);

  const panel = () => {
    switch (tab) {
      case "cameras":
        return <CameraManager onShowAlert={showAlert} />;
      case "films":
        return <FilmManager onShowAlert={showAlert} isActive />;
      case "lenses":
        return <LensManager onShowAlert={showAlert} />;
      case "metadata":
        return <EraseMetadata photos={erasePhotos} setPhotos={setErasePhotos} />;
      case "rename":
        return (
          <RodiVudivu
            droppedFiles={droppedFiles}
            onDroppedFilesConsumed={onDroppedFilesConsumed}
            hideUseExistingFilenames
          />
        );
      case "plugin":
        return <LightroomPluginPanel onShowAlert={showAlert} />;
    }
  };

  return (
    <div id="tools-root" className="tools-root">
      <div id="tools-header" className="tools-header">
        <div className="tools-header__titles">
          <h1 className="tools-title">Tools &amp; Presets</h1>
          <p className="tools-subtitle">Manage your camera, film, and lens presets</p>
        </div>
        <button type="button" id="tools-back-button" className="btn-back" onClick={onBack}>
          ← Back to GrainLedger
        </button>
      </div>
      <div id="tools-tabs" className="tools-tabs" role="tablist">
        {TOOLS_TABS.map(({ key, label, icon }) => (
          <TabButton
            key={key}
            selected={tab === key}
            className={`btn-tab${tab === key ? " active" : ""}`}
            onSelect={() => setTab(key)}
          >
            <img src={icon} alt="" className={tab === key ? "btn-tab-icon" : "btn-tab-icon-inactive"} />
            <span>{label}</span>
          </TabButton>
        ))}
      </div>
      <div id="tools-content" className="tools-content" role="tabpanel">
        {panel()}
      </div>
      <AlertModal {...alert} />
    </div>
  );
}
