import type { KeyboardEvent } from "react";
import { describe, expect, it, vi } from "vitest";
import { pressableProps } from "./pressableProps";

describe("pressableProps", () => {
  it.each([
    ["Enter", 1],
    [" ", 0],
    ["Escape", 0],
    ["a", 0],
  ])("the key %j presses it %i time(s)", (key, presses) => {
    const onPress = vi.fn();
    pressableProps(onPress).onKeyDown({ key } as KeyboardEvent);
    expect(onPress).toHaveBeenCalledTimes(presses);
  });

  it("is focusable and presses on a click", () => {
    const onPress = vi.fn();
    const props = pressableProps(onPress);
    props.onClick();
    expect(onPress).toHaveBeenCalledTimes(1);
    expect(props).toMatchObject({ role: "button", tabIndex: 0 });
  });
});
