// Keeps the system's text corrections out of every text field, present and future.

const NON_TEXT_INPUTS = new Set([
  "checkbox", "radio", "range", "file", "submit", "button", "reset", "color", "hidden",
]);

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

export function guardField(element: Element): void {
  if (!isTextField(element)) return;
  for (const [name, value] of GUARDED) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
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
