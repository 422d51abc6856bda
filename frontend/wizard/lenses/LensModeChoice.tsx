// The lenses step's three ways to go: no lens data, one lens for the roll, a lens per frame.
import lensUnselected from "../../assets/icons/lens-unselected.svg";
import multipleLenses from "../../assets/icons/multiple-lenses.svg";
import singleLens from "../../assets/icons/single-lens.svg";

export interface LensModeChoiceProps {
  photoCount: number;
  onNone: () => void;
  onSingle: () => void;
  onMultiple: () => void;
}

export function LensModeChoice({ photoCount, onNone, onSingle, onMultiple }: LensModeChoiceProps) {
  const cards = [
    {
      id: "lenses-mode-none-button",
      icon: lensUnselected,
      title: "No Lens Data",
      line: "Skip lens assignment entirely",
      action: onNone,
      current: true,
    },
    {
      id: "lenses-mode-single-button",
      icon: singleLens,
      title: "Single Lens",
      line: `Use one lens for all ${photoCount} frames`,
      action: onSingle,
      current: false,
    },
    {
      id: "lenses-mode-multiple-button",
      icon: multipleLenses,
      title: "Multiple Lenses",
      line: "Opens full-screen frame selector to assign different lenses to different frames",
      action: onMultiple,
      current: false,
    },
  ];
  return (
    <div id="lenses-mode-selection">
      <h2 className="lenses-mode__heading">Lens Assignment Mode</h2>
      <p className="lenses-mode__line">
        You can assign lens data to your photos, use a single lens for all frames, or manage multiple lenses
      </p>
      <div id="lenses-mode-buttons">
        {cards.map((card) => (
          <button
            key={card.id}
            id={card.id}
            type="button"
            className={`lenses-mode-card${card.current ? " is-current" : ""}`}
            onClick={card.action}
          >
            <img src={card.icon} alt="" className="lenses-mode-card__icon" />
            <span className="lenses-mode-card__title">{card.title}</span>
            <span className="lenses-mode-card__line">{card.line}</span>
          </button>
        ))}
      </div>
      <div id="lenses-none-mode-message">
        No lens metadata will be attached to your photos. You can continue without adding lens details or switch to
        another mode at any time.
      </div>
    </div>
  );
}
