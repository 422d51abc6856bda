// The page's own select box, with an optional type-to-filter mode in which Enter takes the
// only option left. Escape closes the open list and chooses nothing; after a pick or Escape the
// keyboard is on the box's button again (the search field it stood in for is gone). Several
// may sit on one screen: they share their element ids, so tests and styles go by role, text
// and class.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import "./CustomDropdown.css";

export interface DropdownOption {
  value: string;
  label: string;
}

export interface CustomDropdownProps {
  value: string;
  onChange: (value: string) => void;
  options: readonly DropdownOption[];
  placeholder?: string;
  width?: string;
  disabled?: boolean;
  searchable?: boolean;
}

function Chevron() {
  return (
    <svg className="custom-dropdown__chevron" width="12" height="8" viewBox="0 0 12 8" aria-hidden="true">
      <path
        d="M1 1.5 6 6.5l5-5"
        fill="none"
        stroke="#7d7ac9"
        strokeWidth="1.8"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

const LIST_MARGIN = 8;
const SHORTEST_LIST = 120;

/** The room below the top of `el` to the nearest edge that clips it: the window's, or that of
 * a box around it that cuts off what overflows it. */
function roomBelow(el: HTMLElement): number {
  let bottom = window.innerHeight;
  for (let box = el.parentElement; box; box = box.parentElement) {
    const style = getComputedStyle(box);
    if (style.overflowY !== "visible" || style.overflowX !== "visible") {
      bottom = Math.min(bottom, box.getBoundingClientRect().bottom);
    }
  }
  return bottom - el.getBoundingClientRect().top - LIST_MARGIN;
}

export function CustomDropdown({
  value,
  onChange,
  options,
  placeholder = "Select...",
  width = "100%",
  disabled = false,
  searchable = false,
}: CustomDropdownProps) {
  const [isOpen, setIsOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const root = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  // Set when the list closes by a pick or Escape, not by a press elsewhere, which moves the
  // focus where it was pressed.
  const refocus = useRef(false);

  // An opened list is brought into its scrolling box's view, and where that box still ends
  // before the list does (a bar below it), the list is shortened to end inside it and scrolls
  // within itself: no entry lies hidden under what follows.
  useLayoutEffect(() => {
    const list = menu.current;
    if (!isOpen || !list) return;
    list.scrollIntoView?.({ block: "nearest" });
    const room = roomBelow(list);
    if (room < list.offsetHeight) list.style.maxHeight = `${Math.max(room, SHORTEST_LIST)}px`;
  }, [isOpen]);

  useLayoutEffect(() => {
    if (isOpen || !refocus.current) return;
    refocus.current = false;
    button.current?.focus();
  }, [isOpen]);

  useEffect(() => {
    if (!isOpen) return;
    const onPress = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) {
        setIsOpen(false);
        setFilter("");
      }
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [isOpen]);

  const selected = options.find((option) => option.value === value);
  const needle = filter.toLowerCase();
  const shown = searchable && needle ? options.filter((o) => o.label.toLowerCase().includes(needle)) : options;

  const toggle = () => {
    if (disabled) return;
    setIsOpen((open) => !open);
    if (searchable) setFilter("");
  };

  const close = () => {
    refocus.current = true;
    setIsOpen(false);
    setFilter("");
  };

  const choose = (option: DropdownOption) => {
    onChange(option.value);
    close();
  };

  const classes = ["custom-dropdown"];
  if (isOpen) classes.push("custom-dropdown--open");
  if (disabled) classes.push("custom-dropdown--disabled");

  return (
    <div
      id="custom-dropdown-root"
      className={classes.join(" ")}
      style={{ width }}
      ref={root}
      onKeyDown={(event) => {
        if (event.key !== "Escape" || !isOpen) return;
        // The Escape is the list's: a dialog around it stays open.
        event.preventDefault();
        event.stopPropagation();
        close();
      }}
    >
      {isOpen && searchable ? (
        <input
          className="custom-dropdown__search"
          type="text"
          placeholder="Type to search..."
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            // Enter takes the one option the text leaves; with more or none it keeps the text.
            event.preventDefault();
            if (shown.length === 1) choose(shown[0]);
          }}
          autoFocus
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
        />
      ) : (
        <button
          id="custom-dropdown-button"
          ref={button}
          type="button"
          className={`custom-dropdown__button${value ? " custom-dropdown__button--chosen" : ""}`}
          onClick={toggle}
          disabled={disabled}
          aria-haspopup="listbox"
          aria-expanded={isOpen}
        >
          <span className="custom-dropdown__label">{selected ? selected.label : placeholder}</span>
          <Chevron />
        </button>
      )}
      {isOpen && (
        <div id="custom-dropdown-menu" ref={menu} className="dropdown-menu-scroll custom-dropdown__menu" role="listbox">
          {shown.map((option) => (
            <div
              key={option.value}
              role="option"
              aria-selected={option.value === value}
              className={`custom-dropdown__option${option.value === value ? " custom-dropdown__option--selected" : ""}`}
              onClick={() => choose(option)}
            >
              {option.label}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
