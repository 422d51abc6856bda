// Names listed in a message: the first few, then how many more ("a.jpg, b.jpg, c.jpg and 2
// more").

/** How many names a message shows before "and N more". */
const NAMES_SHOWN = 3;

/** The first `shown` of `names` joined by ", ", and " and N more" for the rest. */
export function namesAndMore(names: readonly string[], shown: number = NAMES_SHOWN): string {
  const more = names.length > shown ? ` and ${names.length - shown} more` : "";
  return names.slice(0, shown).join(", ") + more;
}
