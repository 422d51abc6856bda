// A settings button in one of its tab's colours. Each tab styles its own button class (its
// size and shape); the colour is that class's modifier, e.g. "account-btn account-btn--red".
import type { ReactNode } from "react";

export type ButtonColour = "violet" | "grey" | "red" | "green";

export interface ColourButtonProps {
  /** The tab's button class, e.g. "account-btn". */
  family: string;
  colour: ButtonColour;
  onClick: () => void;
  disabled?: boolean;
  /** A class of this one button beside the family's. */
  className?: string;
  children: ReactNode;
}

export function ColourButton({ family, colour, onClick, disabled, className, children }: ColourButtonProps) {
  const classes = [family, `${family}--${colour}`, ...(className ? [className] : [])];
  return (
    <button type="button" className={classes.join(" ")} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}
