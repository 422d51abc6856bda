// The honest stand-in for a screen that this build does not have yet.
export interface NotAvailableProps {
  id: string;
  title: string;
  onBack?: () => void;
  backLabel?: string;
}

export function NotAvailable({ id, title, onBack, backLabel = "← Back" }: NotAvailableProps) {
  return (
    <div id={id} className="not-available">
      <h2 className="not-available__title">{title}</h2>
      <p className="not-available__text">This part of GrainLedger is not available yet.</p>
      {onBack && (
        <button type="button" className="btn btn-neutral not-available__back" onClick={onBack}>
          {backLabel}
        </button>
      )}
    </div>
  );
}
