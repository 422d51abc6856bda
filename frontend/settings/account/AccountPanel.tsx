// The account card of the General tab: who is signed in on this device, signing out, and
// preset sync on demand; the sign-in form while signed out.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../../bridge/platform";
import type { PublicSession, SyncSummary } from "../../bridge/records";
import { ConfirmModal } from "../../ui/dialogs/Modal";
import { openLink } from "../../ui/openLink";
import { pageSettings } from "../../lib/pageSettings";
import { useShell } from "../../ui/ShellContext";
import { checkSession, signOut, syncNow, syncStatus } from "./accountClient";
import { formatRelativeTime, syncCompleteMessage } from "./accountTexts";
import { SignInForm } from "./SignInForm";
import { ColourButton, type ColourButtonProps } from "../shared/ColourButton";
import "../shared/cardButtons.css";
import "./AccountPanel.css";

export interface AccountPanelProps {
  notice: string | null;
  onSignedIn: () => void;
  onAlert: (message: string, type?: "info" | "success" | "warning" | "error") => void;
}

function AccountButton(props: Omit<ColourButtonProps, "family">) {
  return <ColourButton family="account-btn" {...props} />;
}

export function AccountPanel({ notice, onSignedIn, onAlert }: AccountPanelProps) {
  const { platform, log, events } = useShell();
  const [session, setSession] = useState<PublicSession | null>(null);
  const [offline, setOffline] = useState(false);
  const [checking, setChecking] = useState(true);
  const [confirming, setConfirming] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const [sync, setSync] = useState<SyncSummary | null>(null);
  const [syncing, setSyncing] = useState(false);

  const check = useCallback(async () => {
    setChecking(true);
    try {
      const status = await checkSession(platform);
      setSession(status.session ?? null);
      setOffline(!!status.offline);
    } catch (error) {
      log.reportError("Account", "Account check failed:", error);
    }
    setChecking(false);
    try {
      setSync(await syncStatus(platform));
    } catch {
      // "last synced never" stands until a status arrives.
    }
  }, [platform, log]);

  useEffect(() => {
    void check();
  }, [check]);

  const confirmSignOut = async () => {
    setSigningOut(true);
    try {
      await signOut(platform);
      setSession(null);
    } catch (error) {
      onAlert(`Sign out failed: ${errorText(error)}`, "error");
    } finally {
      setSigningOut(false);
      setConfirming(false);
    }
  };

  const runSync = async () => {
    setSyncing(true);
    try {
      const summary = await syncNow(platform);
      setSync(summary);
      if (summary.ok) {
        onAlert(syncCompleteMessage(summary), "success");
        events.emit("refreshToolsConfig");
      } else {
        onAlert(summary.message || "Sync failed.", "error");
      }
    } catch (error) {
      onAlert(`Sync failed: ${errorText(error)}`, "error");
    } finally {
      setSyncing(false);
    }
  };

  if (checking && !session) {
    return (
      <section id="settings-account" className="settings-card account-panel">
        <p className="account-panel__checking">Checking account…</p>
      </section>
    );
  }

  if (!session) {
    return (
      <section id="settings-account" className="settings-card account-panel">
        <h3 className="account-panel__title">Account</h3>
        <p className="account-panel__line">Not signed in.</p>
        <SignInForm
          notice={notice}
          onSignedIn={() => {
            onSignedIn();
            void check();
          }}
        />
      </section>
    );
  }

  const name = `${session.user.first_name} ${session.user.last_name}`.trim();
  return (
    <section id="settings-account" className="settings-card account-panel">
      <div className="account-panel__header">
        <div className="account-panel__heading">
          <h3 className="account-panel__title">Account</h3>
          {offline && <span className="account-panel__offline">Offline: using last known status</span>}
        </div>
        <div className="account-panel__buttons">
          <AccountButton colour="violet" onClick={() => void check()}>
            Refresh
          </AccountButton>
          <AccountButton colour="grey" onClick={() => openLink(platform, `${pageSettings.websiteUrl}/dashboard`)}>
            Dashboard
          </AccountButton>
          <AccountButton colour="red" disabled={signingOut} onClick={() => setConfirming(true)}>
            Sign out
          </AccountButton>
        </div>
      </div>
      <p className="account-panel__line">
        <strong>Signed in as:</strong> {name ? `${name} · ` : ""}
        {session.user.email}
      </p>
      <p className="account-panel__line">
        <strong>This device:</strong> {session.device_name}{" "}
        <span className="account-panel__device-id">({session.device_id})</span>
      </p>
      <div className="account-panel__sync">
        <p className="account-panel__line">
          <strong>Preset sync:</strong> last synced {formatRelativeTime(sync?.last_sync)}
          {sync && !sync.ok && sync.message && (
            <>
              {" · "}
              <span className="account-panel__sync-error">{sync.message}</span>
            </>
          )}
        </p>
        <AccountButton colour="green" disabled={syncing} onClick={() => void runSync()}>
          {syncing ? "Syncing…" : "Sync now"}
        </AccountButton>
      </div>
      <p className="account-panel__caption">
        Cameras, films, lenses, custom settings and usage history sync to your account and to every device you sign in
        on.
      </p>
      <ConfirmModal
        isOpen={confirming}
        onClose={() => setConfirming(false)}
        onConfirm={() => void confirmSignOut()}
        title="Sign out of GrainLedger?"
        message="Your presets stay on this computer and in your account."
        confirmText="Sign out"
        cancelText="Cancel"
      />
    </section>
  );
}
