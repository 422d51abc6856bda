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
