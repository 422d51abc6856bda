// The name a film preset is offered: maker, film name and ISO, the ISO left out when the film's
// own name already tells it ("Tri-X 400" at ISO 400 stays "Kodak Tri-X 400").

/** Whether `text` holds `iso` as a number of its own, not as part of a longer one. */
export function tellsIso(text: string, iso: string): boolean {
  if (!iso) return false;
  let at = text.indexOf(iso);
  while (at >= 0) {
    const before = at === 0 ? "" : text[at - 1];
    const after = text[at + iso.length] ?? "";
    if (!/\d/.test(before) && !/\d/.test(after)) return true;
    at = text.indexOf(iso, at + 1);
  }
  return false;
}

/** Maker, film name and ISO joined by single spaces, the ISO only when maker and film name do
 * not already tell it; the parts as given, so an empty one leaves its space. */
export function filmNameWithIso(manufacturer: string, filmName: string, iso: string): string {
  const base = `${manufacturer} ${filmName}`;
  return tellsIso(base, iso) ? base : `${base} ${iso}`;
}
