// Stand-in until the panel lands.
import { NotAvailable } from "../../shell/NotAvailable";
import type { ShowAlert } from "../alerts";

export interface CameraManagerProps {
  onShowAlert: ShowAlert;
  /** True while the panel's tab is shown. */
  isActive?: boolean;
}

export function CameraManager(_props: CameraManagerProps) {
  return <NotAvailable id="tools-cameras-not-available" title="Camera presets" />;
}
