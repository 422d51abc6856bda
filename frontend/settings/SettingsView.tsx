// The settings view inside the settings overlay. Stand-in until its tabs land.
import { NotAvailable } from "../shell/NotAvailable";

export interface SettingsViewProps {
  /** Why the session ended at start-up, for the sign-in form; none while signed in. */
  notice: string | null;
  /** Called by the sign-in form after a successful sign-in or registration. */
  onSignedIn: () => void;
}

export function SettingsView({ notice }: SettingsViewProps) {
  return (
    <>
      {notice && (
        <p id="settings-notice" className="settings-notice" role="status">
          {notice}
        </p>
      )}
      <NotAvailable id="settings-not-available" title="Settings" />
    </>
  );
}
