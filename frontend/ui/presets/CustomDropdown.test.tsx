import { fireEvent, render, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { CustomDropdown, type DropdownOption } from "./CustomDropdown";

const OPTIONS: DropdownOption[] = [
  { value: "bw", label: "Black & White" },
  { value: "c41", label: "Colour Negative (C-41)" },
  { value: "e6", label: "Colour Reversal (E-6)" },
];

function Harness({ searchable = false, disabled = false, onChange = vi.fn() }) {
  const [value, setValue] = useState("");
  return (
    <div>
      <p>outside</p>
      <section aria-label="first">
        <CustomDropdown
          value={value}
          options={OPTIONS}
          searchable={searchable}
          disabled={disabled}
          onChange={(v) => {
            onChange(v);
            setValue(v);
          }}
        />
      </section>
      <section aria-label="second">
        <CustomDropdown value="e6" options={OPTIONS} onChange={() => {}} placeholder="Pick a format" />
      </section>
    </div>
  );
}

function setup(props: Parameters<typeof Harness>[0] = {}) {
  const onChange = vi.fn();
  const view = render(<Harness {...props} onChange={onChange} />);
  const first = within(view.getByRole("region", { name: "first" }));
  return { view, first, onChange, second: within(view.getByRole("region", { name: "second" })) };
}

describe("CustomDropdown", () => {
  it("shows the placeholder until a value is chosen, the chosen label after", () => {
    const { first, second, onChange } = setup();
    const button = first.getByRole("button");
    expect(button.textContent).toBe("Select...");
    expect(button.className).not.toContain("--chosen");
    expect(second.getByRole("button").textContent).toBe("Colour Reversal (E-6)");

    fireEvent.click(button);
    const menu = first.getByRole("listbox");
    expect(
      within(menu)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(OPTIONS.map((o) => o.label));
    fireEvent.click(within(menu).getByText("Colour Negative (C-41)"));
    expect(onChange).toHaveBeenCalledWith("c41");
    expect(first.queryByRole("listbox")).toBeNull();
    expect(first.getByRole("button").textContent).toBe("Colour Negative (C-41)");
    expect(first.getByRole("button").className).toContain("custom-dropdown__button--chosen");
  });

  it("marks the selected row", () => {
    const { second } = setup();
    fireEvent.click(second.getByRole("button"));
    const selected = second.getAllByRole("option").filter((o) => o.getAttribute("aria-selected") === "true");
    expect(selected.map((o) => [o.textContent, o.className])).toEqual([
      ["Colour Reversal (E-6)", "custom-dropdown__option custom-dropdown__option--selected"],
    ]);
  });

  it("toggles on its button and closes on a press outside, not inside", () => {
    const { first, second, view } = setup();
    fireEvent.click(first.getByRole("button"));
    fireEvent.mouseDown(first.getByRole("listbox"));
    expect(first.queryByRole("listbox")).not.toBeNull();
    fireEvent.mouseDown(view.getByText("outside"));
    expect(first.queryByRole("listbox")).toBeNull();

    fireEvent.click(first.getByRole("button"));
    fireEvent.click(first.getByRole("button"));
    expect(first.queryByRole("listbox")).toBeNull();

    // A press in another dropdown counts as outside.
    fireEvent.click(first.getByRole("button"));
    fireEvent.mouseDown(second.getByRole("button"));
    expect(first.queryByRole("listbox")).toBeNull();
  });

  it("never opens while disabled", () => {
    const { first, onChange } = setup({ disabled: true });
    const button = first.getByRole("button");
    expect((button as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(button);
    expect(first.queryByRole("listbox")).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
    expect(button.closest(".custom-dropdown")!.className).toContain("custom-dropdown--disabled");
  });

  it("filters by label in searchable mode and shows every option again on each opening", () => {
    const { first, view, onChange } = setup({ searchable: true });
    fireEvent.click(first.getByRole("button"));
    const field = first.getByPlaceholderText("Type to search...");
    expect(document.activeElement).toBe(field);
    expect(first.queryByRole("button")).toBeNull();

    fireEvent.change(field, { target: { value: "COLOUR" } });
    expect(first.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Colour Negative (C-41)",
      "Colour Reversal (E-6)",
    ]);
    fireEvent.change(field, { target: { value: "c-4" } });
    expect(first.getAllByRole("option").map((o) => o.textContent)).toEqual(["Colour Negative (C-41)"]);
    fireEvent.change(field, { target: { value: "nothing" } });
    expect(first.queryAllByRole("option")).toEqual([]);

    fireEvent.mouseDown(view.getByText("outside"));
    fireEvent.click(first.getByRole("button"));
    expect(first.getAllByRole("option")).toHaveLength(3);
    expect((first.getByPlaceholderText("Type to search...") as HTMLInputElement).value).toBe("");

    fireEvent.change(first.getByPlaceholderText("Type to search..."), { target: { value: "white" } });
    fireEvent.click(first.getByText("Black & White"));
    expect(onChange).toHaveBeenCalledWith("bw");
    fireEvent.click(first.getByRole("button"));
    expect(first.getAllByRole("option")).toHaveLength(3);
  });

  it.each<[string, string, string | null]>([
    ["one option left: Enter takes it", "black", "bw"],
    ["two options left: Enter keeps the text", "colour", null],
    ["none left: Enter keeps the text", "nothing", null],
  ])("%s", (_what, typed, chosen) => {
    const { first, onChange } = setup({ searchable: true });
    fireEvent.click(first.getByRole("button"));
    const field = first.getByPlaceholderText("Type to search...") as HTMLInputElement;
    fireEvent.change(field, { target: { value: typed } });
    const enter = fireEvent.keyDown(field, { key: "Enter" });
    expect(enter).toBe(false); // nothing else acts on it, no form is sent
    if (chosen) {
      expect(onChange).toHaveBeenCalledWith(chosen);
      expect(first.queryByRole("listbox")).toBeNull();
      expect(first.getByRole("button").textContent).toBe("Black & White");
    } else {
      expect(onChange).not.toHaveBeenCalled();
      expect((first.getByPlaceholderText("Type to search...") as HTMLInputElement).value).toBe(typed);
    }
  });

  // The list's search field stands in for the button while it is open, so without care the
  // keyboard would be nowhere once it closes.
  it.each<[string, boolean, (first: ReturnType<typeof setup>["first"]) => void, string | null]>([
    [
      "Escape in the search",
      true,
      (f) => fireEvent.keyDown(f.getByPlaceholderText("Type to search..."), { key: "Escape" }),
      null,
    ],
    [
      "Escape on the open list's button",
      false,
      (f) => fireEvent.keyDown(f.getByRole("button"), { key: "Escape" }),
      null,
    ],
    ["a click on an entry found by search", true, (f) => fireEvent.click(f.getByText("Colour Reversal (E-6)")), "e6"],
    [
      "Enter on the one entry the search leaves",
      true,
      (f) => {
        const field = f.getByPlaceholderText("Type to search...");
        fireEvent.change(field, { target: { value: "e-6" } });
        fireEvent.keyDown(field, { key: "Enter" });
      },
      "e6",
    ],
    ["a click on an entry", false, (f) => fireEvent.click(f.getByText("Colour Reversal (E-6)")), "e6"],
  ])("%s closes the list and leaves the keyboard on its button", (_what, searchable, act, chosen) => {
    const { first, onChange } = setup({ searchable });
    first.getByRole("button").focus();
    fireEvent.click(first.getByRole("button"));
    expect(first.queryByRole("listbox")).not.toBeNull();
    act(first);
    expect(first.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(first.getByRole("button"));
    if (chosen) {
      expect(onChange).toHaveBeenCalledWith(chosen);
    } else {
      expect(onChange).not.toHaveBeenCalled();
      expect(first.getByRole("button").textContent).toBe("Select...");
    }
    // Opened again, it shows every entry, the search empty.
    fireEvent.click(first.getByRole("button"));
    expect(first.getAllByRole("option")).toHaveLength(3);
  });

  it("keeps an Escape that closes its list from what it sits in, and passes on one that does not", () => {
    const outer = vi.fn();
    const view = render(
      <div onKeyDown={(event) => outer(event.key)}>
        <CustomDropdown value="" options={OPTIONS} onChange={() => {}} searchable />
      </div>,
    );
    fireEvent.click(view.getByRole("button"));
    const escape = fireEvent.keyDown(view.getByPlaceholderText("Type to search..."), { key: "Escape" });
    expect(escape).toBe(false);
    expect(outer).not.toHaveBeenCalled();
    fireEvent.keyDown(view.getByRole("button"), { key: "Escape" });
    expect(outer).toHaveBeenCalledWith("Escape");
  });

  it("leaves the focus where a press outside put it", () => {
    const { first, view } = setup({ searchable: true });
    fireEvent.click(first.getByRole("button"));
    const outside = view.getByText("outside");
    outside.tabIndex = -1;
    outside.focus();
    fireEvent.mouseDown(outside);
    expect(first.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(outside);
  });

  it("takes the given width", () => {
    const { container } = render(<CustomDropdown value="" options={OPTIONS} onChange={() => {}} width="240px" />);
    expect((container.firstChild as HTMLElement).style.width).toBe("240px");
  });
});
