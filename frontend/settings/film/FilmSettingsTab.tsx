// The Film Settings tab: the built-in film types and formats beside the user's own, one
// sub-tab each.
import { ToolIcons } from "../../ui/toolIcons";
import type { FilmSubTab } from "../settingsTabs";
import { FILM_SUB_TAB_TEXTS } from "./filmEntries";
import { FilmOptionsPanel } from "./FilmOptionsPanel";
import "./FilmSettingsTab.css";
import { TabHeader } from "../shared/TabHeader";

export interface FilmSettingsTabProps {
  subTab: FilmSubTab;
  onSubTab: (subTab: FilmSubTab) => void;
}

const SUB_TABS: readonly FilmSubTab[] = ["film-types", "film-formats"];

export function FilmSettingsTab({ subTab, onSubTab }: FilmSettingsTabProps) {
  return (
    <div id="settings-film">
      <TabHeader icon={ToolIcons.film} title="Film Settings" />
      <div className="settings-film-tabs" role="tablist" aria-label="Film Settings">
        {SUB_TABS.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={subTab === id}
            className={`settings-film-tab${subTab === id ? " settings-film-tab--active" : ""}`}
            onClick={() => onSubTab(id)}
          >
            {FILM_SUB_TAB_TEXTS[id].caption}
          </button>
        ))}
      </div>
      <FilmOptionsPanel key={subTab} subTab={subTab} />
    </div>
  );
}
