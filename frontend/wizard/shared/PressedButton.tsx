// A button of a choice grid or chip row that shows whether it is on: `aria-pressed` and the
// `<className>--selected` modifier.
import type { ReactNode } from "react";
import "./choiceTile.css";

export interface PressedButtonProps {
  className: string;
  pressed: boolean;
  onClick: () => void;
  children: ReactNode;
}

export function PressedButton({ className, pressed, onClick, children }: PressedButtonProps) {
  return (
    <button
      type="button"
      className={`${className}${pressed ? ` ${className}--selected` : ""}`}
      aria-pressed={pressed}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
