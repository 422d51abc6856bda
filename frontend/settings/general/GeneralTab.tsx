// The General tab: updates, the account, backups and the configuration reset.
import { icons } from "../../shell/icons";
import { AccountPanel } from "../account/AccountPanel";
import { BackupRestoreCard } from "../backup/BackupRestoreCard";
import { useSettings } from "../SettingsContext";
import { ConfigurationCard } from "./ConfigurationCard";
import { UpdatesCard } from "./UpdatesCard";

export interface GeneralTabProps {
  notice: string | null;
  onSignedIn: () => void;
}

export function GeneralTab({ notice, onSignedIn }: GeneralTabProps) {
  const { showAlert } = useSettings();
  return (
    <div id="settings-general">
      <div className="settings-tab-header">
        <img src={icons.settings} alt="" className="settings-tab-header__icon settings-tab-header__icon--amber" />
        <h2 className="settings-tab-header__title">General Settings</h2>
      </div>
      <UpdatesCard />
      <AccountPanel notice={notice} onSignedIn={onSignedIn} onAlert={showAlert} />
      <BackupRestoreCard />
      <ConfigurationCard />
    </div>
  );
}
