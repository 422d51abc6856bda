// Stand-in until the panel lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { ShowAlert } from "../alerts";

export interface LightroomPluginPanelProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

export function LightroomPluginPanel(_props: LightroomPluginPanelProps) {
  return <NotAvailable id="tools-plugin-not-available" title="Lightroom Plugin" />;
}
