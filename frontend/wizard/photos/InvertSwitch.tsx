// "Invert Previews": shows negative scans as positives.
export function InvertSwitch({ on, onChange }: { on: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="photo-selection-invert">
      <span className="photo-selection-invert__label">Invert Previews</span>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label="Invert Previews"
        title="Invert preview images (for negative film)"
        className={`photo-selection-switch${on ? " photo-selection-switch--on" : ""}`}
        onClick={() => onChange(!on)}
      >
        <span className="photo-selection-switch__knob" />
      </button>
    </label>
  );
}
