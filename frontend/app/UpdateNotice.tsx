// The banner under the header that offers a newer release found by the start-up check: its
// notes, the download with its progress, opening or showing the file, later and skip.
import { useState } from "react";
import { errorText } from "../bridge/platform";
import type { UpdateCheckResult } from "../bridge/records";
import { ExternalLink } from "../ui/ExternalLink";
import { useShell } from "../ui/ShellContext";
import {
  downloadUpdate,
  formatReleaseDate,
  formatReleaseSize,
  openUpdateFile,
  revealUpdateFile,
} from "../lib/updateClient";
import "./UpdateNotice.css";

export interface UpdateNoticeProps {
  result: UpdateCheckResult;
  /** Hides the banner for the rest of the run. */
  onDismiss: () => void;
  /** Skips the offered version. */
  onSkip: (version: string) => void;
}

/** Whether the start-up check's result offers an update the user has not put aside. */
export function offersUpdate(result: UpdateCheckResult | null, dismissed: boolean): boolean {
  return !!result && result.update_available && !!result.latest && !result.skipped && !dismissed;
}

type Phase = "idle" | "downloading" | "ready" | "error";

interface Download {
  /** The release these fields belong to: a new one starts over. */
  version: string;
  phase: Phase;
  percent: number | null;
  path: string | null;
  error: string | null;
}

const fresh = (version: string): Download => ({ version, phase: "idle", percent: null, path: null, error: null });

export function UpdateNotice({ result, onDismiss, onSkip }: UpdateNoticeProps) {
  const { platform } = useShell();
  const latest = result.latest;
  const [stored, setDownload] = useState<Download>(() => fresh(latest?.version ?? ""));
  const [notesOpen, setNotesOpen] = useState(false);
  if (!latest) return null;
  const download = stored.version === latest.version ? stored : fresh(latest.version);
  const update = (changes: Partial<Download>) =>
    setDownload((current) => ({
      ...(current.version === latest.version ? current : fresh(latest.version)),
      ...changes,
    }));

  const start = async () => {
    update({ phase: "downloading", percent: 0, error: null });
    try {
      const path = await downloadUpdate(platform, latest, (progress) => {
        if (progress.percent !== null && progress.percent !== undefined) update({ percent: progress.percent });
      });
      update({ phase: "ready", path });
    } catch (error) {
      update({ phase: "error", error: errorText(error) });
    }
  };

  const act = async (action: typeof openUpdateFile) => {
    if (!download.path) return;
    try {
      await action(platform, download.path);
    } catch (error) {
      update({ error: errorText(error) });
    }
  };

  const releaseLine = [formatReleaseDate(latest.released_at), formatReleaseSize(latest.size)]
    .filter(Boolean)
    .join(" · ");
  const meta = [
    `You are on ${result.current_version}`,
    releaseLine,
    result.channel !== "stable" ? `${result.channel} channel` : "",
  ]
    .filter(Boolean)
    .join(" · ");
  const percent = download.percent ?? 0;

  return (
    <div id="update-banner" className="update-banner" role="status" aria-live="polite">
      <div className="update-banner__row">
        <span className="update-banner__icon" aria-hidden="true">
          ⬆
        </span>
        <div className="update-banner__text">
          <strong>GrainLedger {latest.version} is available.</strong>
          <span className="update-banner__meta"> {meta}</span>
        </div>
        <div className="update-banner__actions">
          {latest.notes && (
            <button
              type="button"
              className="update-banner__btn update-banner__btn--ghost"
              onClick={() => setNotesOpen((open) => !open)}
            >
              {notesOpen ? "Hide notes" : "What's new"}
            </button>
          )}
          {download.phase === "idle" && (
            <button
              type="button"
              className="update-banner__btn update-banner__btn--primary"
              onClick={() => void start()}
            >
              Download
            </button>
          )}
          {download.phase === "downloading" && (
            <div className="update-banner__progress" role="group" aria-label="Downloading update">
              <div className="update-banner__bar">
                <div className="update-banner__bar-fill" style={{ width: `${percent}%` }} />
              </div>
              <span className="update-banner__percent">{percent}%</span>
            </div>
          )}
          {download.phase === "ready" && (
            <>
              <button
                type="button"
                className="update-banner__btn update-banner__btn--primary"
                onClick={() => void act(openUpdateFile)}
              >
                Open installer
              </button>
              <button
                type="button"
                className="update-banner__btn update-banner__btn--ghost"
                onClick={() => void act(revealUpdateFile)}
              >
                Show in folder
              </button>
            </>
          )}
          {download.phase === "error" && (
            <button
              type="button"
              className="update-banner__btn update-banner__btn--primary"
              onClick={() => void start()}
            >
              Retry download
            </button>
          )}
          {download.phase === "idle" && (
            <>
              <button type="button" className="update-banner__btn update-banner__btn--ghost" onClick={onDismiss}>
                Later
              </button>
              <button
                type="button"
                className="update-banner__btn update-banner__btn--ghost update-banner__btn--muted"
                onClick={() => onSkip(latest.version)}
              >
                Skip this version
              </button>
            </>
          )}
          {download.phase !== "idle" && (
            <button
              type="button"
              className="update-banner__close"
              aria-label="Hide update notice"
              title="Hide for now"
              onClick={onDismiss}
            >
              ×
            </button>
          )}
        </div>
      </div>
      {download.phase === "ready" && download.path && (
        <p className="update-banner__hint">Saved to your Downloads folder. Install whenever it suits you.</p>
      )}
      {download.error && <p className="update-banner__error">{download.error}</p>}
      {notesOpen && latest.notes && (
        <div className="update-banner__notes">
          {latest.notes}
          {latest.notes_url && (
            <p className="update-banner__notes-link">
              <ExternalLink url={latest.notes_url}>Full release notes</ExternalLink>
            </p>
          )}
        </div>
      )}
    </div>
  );
}
