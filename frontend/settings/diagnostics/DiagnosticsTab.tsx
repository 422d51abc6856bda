// Stand-in until this part of the settings lands.
import { NotAvailable } from "../../shell/NotAvailable";

export function DiagnosticsTab() {
  return <NotAvailable id="settings-diagnostics-not-available" title="Diagnostics" />;
}
