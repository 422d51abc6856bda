// User texts (preset, lens and file names) as the page shows them. A direction control inside
// such a text turns its letters round on screen ("\u202Egpj.exe" reads "exe.jpg"): what is
// shown leaves those controls out, so the text reads in the order it is stored. The stored
// text itself is never changed.

const DIRECTION_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;

/** `text` without its embedding, override and isolate controls. */
export function shownText(text: string): string {
  return text.replace(DIRECTION_CONTROLS, "");
}
