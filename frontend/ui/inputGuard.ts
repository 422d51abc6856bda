// Keeps the system's text corrections out of every text field, present and future.

const NON_TEXT_INPUTS = new Set(["checkbox", "radio", "range", "file", "submit", "button", "reset", "color", "hidden"]);

const GUARDED: readonly [string, string][] = [
  ["autocorrect", "off"],
  ["autocapitalize", "off"],
  ["autocomplete", "off"],
  ["spellcheck", "false"],
];

export function isTextField(element: Element): boolean {
  if (element instanceof HTMLTextAreaElement) return true;
  if (element instanceof HTMLInputElement) {
    const type = (element.getAttribute("type") ?? "text").toLowerCase();
    return !NON_TEXT_INPUTS.has(type);
  }
  return element instanceof HTMLElement && element.isContentEditable;
}

/** A field offered to the system's password autofill names its purpose in `data-autofill`
 * ("username", "current-password", "new-password"); completion stays off everywhere else. */
function wanted(element: Element, name: string, value: string): string {
  if (name !== "autocomplete") return value;
  return element.getAttribute("data-autofill") ?? value;
}

export function guardField(element: Element): void {
  if (!isTextField(element)) return;
  for (const [name, value] of GUARDED) {
    const target = wanted(element, name, value);
    if (element.getAttribute(name) !== target) element.setAttribute(name, target);
  }
}

function guardTree(root: Element): void {
  guardField(root);
  for (const field of root.querySelectorAll("input, textarea, [contenteditable]")) guardField(field);
}

let installed = false;

/** Applies the guard now, on every focus and to every element added later. Runs once. */
export function installInputGuard(doc: Document = document): void {
  if (installed) return;
  installed = true;
  guardTree(doc.documentElement);
  doc.addEventListener(
    "focusin",
    (event) => {
      if (event.target instanceof Element) guardField(event.target);
    },
    true,
  );
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node instanceof Element) guardTree(node);
      }
    }
  }).observe(doc.documentElement, { childList: true, subtree: true });
}
