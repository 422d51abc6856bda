// Stand-in until this part of the settings lands.
import { NotAvailable } from "../../shell/NotAvailable";

export function AboutTab() {
  return <NotAvailable id="settings-about-not-available" title="About" />;
}
