// The number rule of the preset forms, as the back end applies it at the save and when the
// preset reaches a photo: plain decimals ("50.", ".95" too), within what the photo's tag holds.

/** What a number field holds. */
export type NumberKind = "focalLength" | "focalLength35mm" | "aperture" | "iso";

const UNSIGNED_MAX = 4294967295;
const WHOLE16_MAX = 65535;

const EXPECTED: Record<NumberKind, string> = {
  focalLength: "Expected a decimal number of millimetres from 1/4294967295 to 4294967295",
  focalLength35mm: "Expected a whole number of millimetres from 1 to 65535",
  aperture: "Expected a decimal number from 1/4294967295 to 4294967295",
  iso: "Expected a whole number from 1 to 65535",
};

/** A focal length's unit, with or without a blank before it, taken off. */
function withoutUnit(text: string): string {
  if (!text.endsWith("mm")) return text;
  const number = text.slice(0, -2);
  return number.endsWith(" ") ? number.slice(0, -1) : number;
}

/** Digits with at most one point and a digit on either side of it: "50", "50.", ".95". */
function decimalOf(text: string): { whole: string; fraction: string; value: number } | null {
  const match = /^(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (!match[1] && !match[2])) return null;
  return { whole: match[1], fraction: match[2] ?? "", value: Number(`${match[1] || "0"}.${match[2] || "0"}`) };
}

function accepted(text: string, kind: NumberKind): boolean {
  const plain = kind === "focalLength" || kind === "focalLength35mm" ? withoutUnit(text) : text;
  const decimal = decimalOf(plain);
  if (!decimal) return false;
  if (kind === "iso" || kind === "focalLength35mm") {
    if (!decimal.whole || /[^0]/.test(decimal.fraction)) return false;
    const whole = Number(decimal.whole);
    return whole >= 1 && whole <= WHOLE16_MAX;
  }
  return decimal.value * UNSIGNED_MAX >= 1 && decimal.value <= UNSIGNED_MAX;
}

/** The millimetres a focal length's text stands for ("50 mm" is 50); NaN for no number. */
export function focalLengthValue(text: string): number {
  return accepted(text, "focalLength") ? Number(withoutUnit(text)) : NaN;
}

/** Why the field's text is no number of its kind, shown at the field; null when it is one or
 * is empty (an empty optional field is unset, a required one is asked for on its own). */
export function numberRefusal(text: string, kind: NumberKind): string | null {
  if (text === "" || accepted(text, kind)) return null;
  return EXPECTED[kind];
}

/** A decimal as people read it, the number unchanged: "50." is shown "50", ".95" "0.95"; any
 * other text stays as typed. */
export function writtenNumber(text: string): string {
  const match = /^(\d*)\.(\d*)$/.exec(text);
  if (!match || (!match[1] && !match[2])) return text;
  const whole = match[1] || "0";
  return match[2] ? `${whole}.${match[2]}` : whole;
}
