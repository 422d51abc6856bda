// Stand-in until this part of the settings lands.
import { NotAvailable } from "../../shell/NotAvailable";

export interface AccountPanelProps {
  notice: string | null;
  onSignedIn: () => void;
  onAlert: (message: string, type?: "info" | "success" | "warning" | "error") => void;
}

export function AccountPanel({ notice }: AccountPanelProps) {
  return (
    <div className="settings-card">
      {notice && (
        <p className="settings-notice" role="status">
          {notice}
        </p>
      )}
      <NotAvailable id="settings-account-not-available" title="Account" />
    </div>
  );
}
