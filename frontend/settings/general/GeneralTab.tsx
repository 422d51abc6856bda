// The General tab: updates, the account, backups and the configuration reset.
import { icons } from "../../ui/icons";
import { AccountPanel } from "../account/AccountPanel";
import { BackupRestoreCard } from "../backup/BackupRestoreCard";
import { useSettings } from "../SettingsContext";
import { ConfigurationCard } from "./ConfigurationCard";
import { UpdatesCard } from "./UpdatesCard";
import { TabHeader } from "../shared/TabHeader";

export interface GeneralTabProps {
  notice: string | null;
  onSignedIn: () => void;
}

export function GeneralTab({ notice, onSignedIn }: GeneralTabProps) {
  const { showAlert } = useSettings();
  return (
    <div id="settings-general">
      <TabHeader icon={icons.settings} title="General Settings" amber />
      <UpdatesCard />
      <AccountPanel notice={notice} onSignedIn={onSignedIn} onAlert={showAlert} />
      <BackupRestoreCard />
      <ConfigurationCard />
    </div>
  );
}
