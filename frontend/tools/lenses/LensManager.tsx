// Stand-in until the panel lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { ShowAlert } from "../alerts";

export interface LensManagerProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

export function LensManager(_props: LensManagerProps) {
  return <NotAvailable id="tools-lenses-not-available" title="Lens presets" />;
}
