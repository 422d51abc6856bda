// The layout the film and camera steps share: the sidebar beside the right-hand content (a
// header, the form scrolled in the middle) and the bottom navigation.
import type { ReactNode } from "react";
import type { Direction } from "../state";
import "./stepLayout.css";

export interface StepLayoutProps {
  /** "film" or "camera": the prefix of every id. */
  prefix: string;
  sidebar: ReactNode;
  headerIcon: string;
  headerIconAlt: string;
  title: string;
  subtitle: string;
  transitionDirection: Direction;
  animateBottomNav: boolean;
  backLabel: string;
  onBack: () => void;
  continueLabel: string;
  continueEnabled: boolean;
  onContinue: () => void;
  children: ReactNode;
}

export function StepLayout({
  prefix,
  sidebar,
  headerIcon,
  headerIconAlt,
  title,
  subtitle,
  transitionDirection,
  animateBottomNav,
  backLabel,
  onBack,
  continueLabel,
  continueEnabled,
  onContinue,
  children,
}: StepLayoutProps) {
  const enter = transitionDirection === "backward" ? "wizard-pane-enter-from-left" : "wizard-pane-enter-from-right";
  return (
    <div id={`${prefix}-step-root`} className="wizard-step-layout">
      <div id={`${prefix}-step-main-content`} className="wizard-step-layout__main">
        {sidebar}
        <div id={`${prefix}-right-content`} className={`wizard-step-layout__right ${enter}`}>
          <div id={`${prefix}-content-header`} className="wizard-step-layout__header">
            <img className="wizard-step-header-icon" src={headerIcon} alt={headerIconAlt} />
            <div>
              <h2 className="wizard-step-layout__title">{title}</h2>
              <p className="wizard-step-layout__subtitle">{subtitle}</p>
            </div>
          </div>
          <div id={`${prefix}-form-scroll-container`} className="wizard-step-layout__scroll hide-scrollbar">
            {children}
          </div>
        </div>
      </div>
      <div
        id={`${prefix}-bottom-nav`}
        className={`wizard-step-layout__bottom${animateBottomNav ? " wizard-bottom-nav" : ""}`}
      >
        <button type="button" id={`${prefix}-back-button`} className="btn btn-secondary" onClick={onBack}>
          {backLabel}
        </button>
        <button
          type="button"
          id={`${prefix}-continue-button`}
          className={`btn ${continueEnabled ? "btn-success" : "btn-neutral"}`}
          disabled={!continueEnabled}
          onClick={onContinue}
        >
          {continueLabel}
        </button>
      </div>
    </div>
  );
}
