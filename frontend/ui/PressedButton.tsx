// A button of a choice grid or chip row that shows whether it is on: `aria-pressed` and a
// modifier class, `<className>--selected` unless the grid's styles name another.
import type { ReactNode } from "react";

export interface PressedButtonProps {
  className: string;
  /** The class added while pressed; `<className>--selected` where none is given. */
  pressedClassName?: string;
  pressed: boolean;
  onClick: () => void;
  id?: string;
  title?: string;
  children: ReactNode;
}

export function PressedButton({
  className,
  pressedClassName = `${className}--selected`,
  pressed,
  onClick,
  id,
  title,
  children,
}: PressedButtonProps) {
  return (
    <button
      type="button"
      id={id}
      className={`${className}${pressed ? ` ${pressedClassName}` : ""}`}
      title={title}
      aria-pressed={pressed}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
