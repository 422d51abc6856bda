import { describe, expect, it } from "vitest";
import { focalLengthValue, numberRefusal, writtenNumber, type NumberKind } from "./numberText";

const FOCAL = "Expected a decimal number of millimetres from 1/4294967295 to 4294967295";
const FOCAL_35 = "Expected a whole number of millimetres from 1 to 65535";
const APERTURE = "Expected a decimal number from 1/4294967295 to 4294967295";
const ISO = "Expected a whole number from 1 to 65535";

describe("numberRefusal", () => {
  it.each<[string, NumberKind, string | null]>([
    ["50", "focalLength", null],
    ["50.", "focalLength", null],
    [".95", "focalLength", null],
    ["50mm", "focalLength", null],
    ["50 mm", "focalLength", null],
    ["4294967295", "focalLength", null],
    ["", "focalLength", null],
    ["4294967296", "focalLength", FOCAL],
    ["0", "focalLength", FOCAL],
    ["0.0000000001", "focalLength", FOCAL],
    ["1e3", "focalLength", FOCAL],
    ["0x1F", "focalLength", FOCAL],
    ["4,000", "focalLength", FOCAL],
    ["abc", "focalLength", FOCAL],
    [".", "focalLength", FOCAL],
    ["50  mm", "focalLength", FOCAL],
    ["-5", "aperture", APERTURE],
    [".95", "aperture", null],
    ["1.4", "aperture", null],
    ["50mm", "aperture", APERTURE],
    ["1.5", "focalLength35mm", FOCAL_35],
    ["75mm", "focalLength35mm", null],
    ["400", "iso", null],
    ["0400", "iso", null],
    ["400.", "iso", null],
    ["0", "iso", ISO],
    ["99999", "iso", ISO],
    ["1e3", "iso", ISO],
    ["400.5", "iso", ISO],
  ])("%j as %s → %j", (text, kind, refusal) => {
    expect(numberRefusal(text, kind)).toBe(refusal);
  });
});

describe("focalLengthValue", () => {
  it.each<[string, number]>([
    ["50", 50],
    ["50.", 50],
    [".95", 0.95],
    ["50mm", 50],
    ["50 mm", 50],
    ["1e3", NaN],
    ["", NaN],
  ])("%j → %d", (text, value) => expect(focalLengthValue(text)).toBe(value));
});

describe("writtenNumber", () => {
  it.each([
    ["50.", "50"],
    [".95", "0.95"],
    ["50", "50"],
    ["50.0", "50.0"],
    ["1.8", "1.8"],
    ["0.", "0"],
    [".", "."],
    ["", ""],
    ["50 mm", "50 mm"],
    ["f/2", "f/2"],
    ["1.2.3", "1.2.3"],
  ])("%j is shown %j", (text, shown) => {
    expect(writtenNumber(text)).toBe(shown);
  });
});
