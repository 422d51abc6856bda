// The destination step's values: where they start (the record handed over last time, else
// the defaults) and the record "Continue to Review →" hands over.
import { todayYmd } from "../../lib/dateHelpers";
import type { DestinationSettings } from "../../models/records";

/** The record's fields, all held while the step is shown: the folder and the frame dates too,
 * though the record hands them over only where they apply. */
export type DestinationValues = Required<DestinationSettings>;

export function defaultValues(now: Date = new Date()): DestinationValues {
  return {
    destinationType: "overwrite",
    destinationPath: "",
    filenamePattern: [],
    counterPadding: 3,
    dateFormat: "YYYY-MM-DD",
    useCustomDate: false,
    customDateFormat: "",
    replaceDashes: false,
    dateValue: "file_creation",
    // The user's own calendar day, not UTC's.
    customDateValue: todayYmd(now),
    frameDates: {},
    useExistingFilenames: false,
  };
}

/** The starting values: each field of `existing` that holds a value (a false, empty or zero
 * one counts as none), else its default. */
export function initialValues(existing: DestinationSettings | null, now: Date = new Date()): DestinationValues {
  const defaults = defaultValues(now);
  if (!existing) return defaults;
  const pick = <K extends keyof DestinationValues>(
    key: K,
    value: DestinationValues[K] | undefined,
  ): DestinationValues[K] => {
    if (value === undefined || value === null || value === false || value === "" || value === 0) return defaults[key];
    if (Array.isArray(value) && value.length === 0) return defaults[key];
    return value;
  };
  return {
    destinationType: pick("destinationType", existing.destinationType),
    destinationPath: pick("destinationPath", existing.destinationPath),
    filenamePattern: pick("filenamePattern", existing.filenamePattern),
    counterPadding: pick("counterPadding", existing.counterPadding),
    dateFormat: pick("dateFormat", existing.dateFormat),
    useCustomDate: pick("useCustomDate", existing.useCustomDate),
    customDateFormat: pick("customDateFormat", existing.customDateFormat),
    replaceDashes: pick("replaceDashes", existing.replaceDashes),
    dateValue: pick("dateValue", existing.dateValue),
    customDateValue: pick("customDateValue", existing.customDateValue),
    frameDates: pick("frameDates", existing.frameDates),
    useExistingFilenames: pick("useExistingFilenames", existing.useExistingFilenames),
  };
}

export const canContinue = (values: Pick<DestinationValues, "destinationType" | "destinationPath">) =>
  values.destinationType !== "copy" || values.destinationPath !== "";

/** The record handed to the review step: the folder only for copies, the frame dates only in
 * the per-frame mode. */
export function destinationRecord(values: DestinationValues): DestinationSettings {
  return {
    destinationType: values.destinationType,
    ...(values.destinationType === "copy" ? { destinationPath: values.destinationPath } : {}),
    filenamePattern: values.filenamePattern,
    counterPadding: values.counterPadding,
    dateFormat: values.dateFormat,
    useCustomDate: values.useCustomDate,
    customDateFormat: values.customDateFormat,
    replaceDashes: values.replaceDashes,
    dateValue: values.dateValue,
    customDateValue: values.customDateValue,
    ...(values.dateValue === "per_frame" ? { frameDates: values.frameDates } : {}),
    useExistingFilenames: values.useExistingFilenames,
  };
}
