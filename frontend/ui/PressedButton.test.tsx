import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { PressedButton } from "./PressedButton";

describe("PressedButton", () => {
  it.each([
    { what: "its own modifier while pressed", pressed: true, modifier: undefined, classes: "tile tile--selected" },
    { what: "the modifier it is given", pressed: true, modifier: "active", classes: "tile active" },
    { what: "no modifier while not pressed", pressed: false, modifier: "active", classes: "tile" },
  ])("carries $what", ({ pressed, modifier, classes }) => {
    render(
      <PressedButton className="tile" pressedClassName={modifier} pressed={pressed} onClick={() => {}}>
        35mm
      </PressedButton>,
    );
    const button = screen.getByRole("button", { name: "35mm" });
    expect(button.className).toBe(classes);
    expect(button.getAttribute("aria-pressed")).toBe(String(pressed));
  });
});
