// How each item of a pattern reads inside a file name, shared by the names the batch writes
// and the builder's examples of them, so that the two never differ.

// A typed text keeps every character but those that would lead the name elsewhere.
const SEPARATORS = /[/\\\0]/g;
// A tag's text comes from records, and loses what no file name can hold.
const UNSAFE_IN_TAG = /[/\\:*?"<>|\0]/g;
const WHITE_RUN = /\s+/g;

const dashed = (text: string, replaceDashes: boolean) => (replaceDashes ? text.replace(WHITE_RUN, "-") : text);

/** A text item in a name: each "/", "\" and NUL becomes "-"; white space runs become "-"
 * with `replaceDashes`. */
export function textItemName(text: string, replaceDashes: boolean): string {
  return dashed(text.replace(SEPARATORS, "-"), replaceDashes);
}

/** A tag's text in a name: "/", "\", ":", "*", "?", '"', "<", ">", "|" and NUL removed (so
 * "f/1.4" reads "f1.4"); white space runs become "-" with `replaceDashes`. */
export function tagTextName(text: string, replaceDashes: boolean): string {
  return dashed(text.replace(UNSAFE_IN_TAG, ""), replaceDashes);
}

/** The SPACE tag in a name. */
export const spaceName = (replaceDashes: boolean) => (replaceDashes ? "-" : " ");

/** One pattern item as it reads in one frame's name: a SPACE, or its text ("" for a tag that
 * gives nothing in that frame). */
export interface NamePiece {
  isSpace: boolean;
  text: string;
}

/** Whether each item stands in the name. The items between two SPACEs (or an end of the
 * pattern) that all read "" go with one SPACE beside them, so a frame without a lens is named
 * "003.jpg", not "003␣␣.jpg"; a SPACE next to another, with no item between, stays as the
 * pattern has it. Every item that is not a SPACE stands. */
export function standingItems(pieces: readonly NamePiece[]): boolean[] {
  const stands = pieces.map((piece) => !piece.isSpace);
  let keptBefore = false; // a stretch before this point is kept
  let pendingSpace = -1; // the SPACE after the last kept stretch, not placed yet
  let stretchItems = 0;
  let stretchText = false;
  const closeStretch = (spaceAt: number) => {
    const kept = stretchItems === 0 || stretchText;
    if (kept) {
      if (keptBefore && pendingSpace >= 0) stands[pendingSpace] = true;
      keptBefore = true;
      pendingSpace = spaceAt;
    }
    stretchItems = 0;
    stretchText = false;
  };
  pieces.forEach((piece, at) => {
    if (piece.isSpace) {
      closeStretch(at);
      return;
    }
    stretchItems += 1;
    if (piece.text !== "") stretchText = true;
  });
  closeStretch(-1);
  return stands;
}
