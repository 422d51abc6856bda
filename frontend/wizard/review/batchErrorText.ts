// The batch's failure as the error box shows it: ExifTool tells its warnings before the error
// that stopped it, so the cause is brought up to just under the first line.

const CAUSE = /^\s*Error:/;

/** The text with its "Error:" lines moved up, right after the first line; nothing is left out
 * and the other lines keep their order. */
export function causeFirst(text: string): string {
  const [head, ...after] = text.split("\n");
  if (CAUSE.test(head)) return text;
  // The back end's own words run on into ExifTool's first line: "… for <path>: Warning: …".
  const joined = /^(.*?: )(Warning: .*)$/.exec(head);
  const first = joined ? joined[1] : head;
  const rest = joined ? [joined[2], ...after] : after;
  const causes = rest.filter((line) => CAUSE.test(line));
  if (causes.length === 0) return text;
  return [first, ...causes, ...rest.filter((line) => !CAUSE.test(line))].join("\n");
}

/** `note` placed right after the cause (the first line and the "Error:" lines that
 * `causeFirst` brings up), before ExifTool's warnings, so that it is seen without scrolling. */
export function withNoteAfterCause(text: string, note: string): string {
  const lines = causeFirst(text.replace(/\n+$/, "")).split("\n");
  let at = 1;
  while (at < lines.length && CAUSE.test(lines[at])) at++;
  return [...lines.slice(0, at), note, ...lines.slice(at)].join("\n");
}
