// Stand-in until the panel lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { ShowAlert } from "../alerts";

export interface FilmManagerProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

export function FilmManager(_props: FilmManagerProps) {
  return <NotAvailable id="tools-films-not-available" title="Film presets" />;
}
