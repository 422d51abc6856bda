// A preset card that acts as a button: a click or Enter picks it, and Space too where the list
// asks for it (Space then no longer scrolls the list).
import type { ReactNode } from "react";

export interface CardButtonProps {
  className: string;
  /** Set where the card shows whether it is the chosen one. */
  pressed?: boolean;
  spacePicks?: boolean;
  onPick: () => void;
  children: ReactNode;
}

export function CardButton({ className, pressed, spacePicks = false, onPick, children }: CardButtonProps) {
  return (
    <div
      role="button"
      tabIndex={0}
      className={className}
      aria-pressed={pressed}
      onClick={onPick}
      onKeyDown={(event) => {
        if (event.key === "Enter" || (spacePicks && event.key === " ")) {
          if (spacePicks) event.preventDefault();
          onPick();
        }
      }}
    >
      {children}
    </div>
  );
}
