// Stand-in until this part of the settings lands.
import { NotAvailable } from "../../shell/NotAvailable";

export interface FilmSettingsTabProps {
  subTab: "film-types" | "film-formats";
  onSubTab: (subTab: "film-types" | "film-formats") => void;
}

export function FilmSettingsTab(_props: FilmSettingsTabProps) {
  return <NotAvailable id="settings-film-not-available" title="Film Settings" />;
}
