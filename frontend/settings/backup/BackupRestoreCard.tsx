// Stand-in until this part of the settings lands.
import { NotAvailable } from "../../shell/NotAvailable";

export function BackupRestoreCard() {
  return <NotAvailable id="settings-backup-not-available" title="Backup & Restore" />;
}
