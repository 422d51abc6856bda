// The props of a block that acts as a button where a real button cannot hold its content:
// it takes the focus, and Enter presses it like a click.
import type { KeyboardEvent } from "react";

export function pressableProps(onPress: () => void) {
  return {
    role: "button",
    tabIndex: 0,
    onClick: onPress,
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key === "Enter") onPress();
    },
  } as const;
}
