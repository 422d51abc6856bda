// The banner under the header that offers a newer release found by the start-up check.
import type { UpdateCheckResult } from "../bridge/records";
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

export function UpdateNotice({ result, onDismiss, onSkip }: UpdateNoticeProps) {
  const latest = result.latest;
  if (!latest) return null;
  return (
    <div id="update-banner" className="update-banner" role="status" aria-live="polite">
      <div className="update-banner__row">
        <span className="update-banner__icon" aria-hidden="true">
          ⬆
        </span>
        <div className="update-banner__text">
          <strong>GrainLedger {latest.version} is available.</strong>
          <span className="update-banner__meta"> You are on {result.current_version}</span>
        </div>
        <div className="update-banner__actions">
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
        </div>
      </div>
    </div>
  );
}
