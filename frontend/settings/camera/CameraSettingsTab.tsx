// Stand-in until this part of the settings lands.
import { NotAvailable } from "../../shell/NotAvailable";

export function CameraSettingsTab() {
  return <NotAvailable id="settings-camera-not-available" title="Camera Settings" />;
}
