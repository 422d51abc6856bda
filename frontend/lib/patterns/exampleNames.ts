// The example file names the rename builder shows in the wizard while a pattern is edited:
// each tag's value for example frame n from the wizard's records, with the DATE written in the
// chosen format; and, in the tools view, which tags the first photos' metadata can fill.
import type { FileStats } from "../../bridge/records";
import { frameDateFor, startOfLocalDay, todayYmd } from "../dateHelpers";
import { writtenNumber } from "../numberText";
import { combineMakeModel, fileNameOf, stemOf } from "../paths";
import type {
  CameraData,
  DateValue,
  FilmData,
  FilmstripLens,
  FrameDates,
  LensData,
  PatternItem,
  SingleLens,
} from "../../models/records";
import { isFrameWithoutLens } from "../rollTags/lens";
import { spaceName, standingItems, tagTextName, textItemName } from "./nameParts";
import { DEFAULT_DATE_FORMAT, isLensTag, METADATA_TAGS, SPACE_TAG, tagLabel, type TagKey } from "./tags";

/** What the tools view reads from one of the first three photos. */
export interface LiveMetadata {
  date: string;
  cameraModel: string;
  lensName: string;
  filmName: string;
  filmSpeed: string;
  focalLength: string;
  maxAperture: string;
}

export interface DateChoice {
  dateFormat: string;
  useCustomDate: boolean;
  customDateFormat: string;
}

export interface ExampleContext extends DateChoice {
  isInWizard: boolean;
  photos: readonly string[];
  pattern: readonly PatternItem[];
  counterPadding: number;
  replaceDashes: boolean;
  dateValue: DateValue;
  customDateValue: string;
  frameDates?: FrameDates | null;
  /** In photo order; may be shorter than the photos. */
  fileStats: readonly FileStats[];
  liveMetadata: readonly LiveMetadata[];
  filmData?: FilmData | null;
  cameraData?: CameraData | null;
  lensData?: LensData | null;
  /** The current moment; read once per rendering. */
  now: Date;
}

export interface ExampleSegment {
  text: string;
  title: string;
  isSpace: boolean;
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** The format the DATE tag is written in: the custom one when chosen, else the preset; an
 * empty one counts as "YYYY-MM-DD". */
export function effectiveDateFormat(choice: DateChoice): string {
  const format = choice.useCustomDate ? choice.customDateFormat : choice.dateFormat;
  return format || DEFAULT_DATE_FORMAT;
}

/** `date` (a missing or invalid one counts as `now`) written into `format`: YYYY, then YY,
 * then MM, then DD, as the local calendar date. */
export function formatPatternDate(date: Date | null | undefined, format: string, now: Date = new Date()): string {
  const day = date && !Number.isNaN(date.getTime()) ? date : now;
  const year = pad(day.getFullYear(), 4);
  return (format || DEFAULT_DATE_FORMAT)
    .replaceAll("YYYY", year)
    .replaceAll("YY", year.slice(-2))
    .replaceAll("MM", pad(day.getMonth() + 1))
    .replaceAll("DD", pad(day.getDate()));
}

/** The day shown for photos whose creation time is unknown: three months before today. */
export function sampleDate(now: Date): Date {
  const sample = new Date(now);
  sample.setMonth(sample.getMonth() - 3);
  return sample;
}

function exampleDate(ctx: ExampleContext, n: number): Date | null {
  switch (ctx.dateValue) {
    case "per_frame": {
      const day = frameDateFor(ctx.photos, n - 1, ctx.frameDates, ctx.customDateValue || todayYmd(ctx.now));
      return day ? startOfLocalDay(day) : null;
    }
    case "today":
      return ctx.now;
    case "custom_date":
      return startOfLocalDay(ctx.customDateValue);
    default: {
      const created = ctx.fileStats[n - 1]?.created;
      const moment = created ? new Date(created) : null;
      return moment && !Number.isNaN(moment.getTime()) ? moment : sampleDate(ctx.now);
    }
  }
}

type AnyLens = Partial<SingleLens> & Partial<FilmstripLens>;

/** The lens assigned to frame n in the per-frame mode, or null. */
function frameLens(lens: LensData, n: number): AnyLens | null {
  return lens.lensAssignments?.[String(n - 1)] ?? null;
}

const stripAperture = (text: string) => writtenNumber(text.replace(/[ƒf/]/g, ""));

function wizardValue(ctx: ExampleContext, key: string, n: number): string {
  const lens = ctx.lensData;
  // As in the name the batch writes: a frame without its lens names none.
  if (isLensTag(key) && isFrameWithoutLens(lens, n - 1)) return "";
  switch (key) {
    case "CAMERA_MODEL":
      return (
        (ctx.cameraData && combineMakeModel(ctx.cameraData.manufacturer, ctx.cameraData.model)) || "Unknown Camera"
      );
    case "LENS_NAME":
      if (lens?.mode === "single" && lens.singleLens) return lens.singleLens.name || "Unknown Lens";
      if (lens?.mode === "multiple") return frameLens(lens, n)?.name || "Unknown Lens";
      return "No Lens";
    case "FILM_NAME":
      return `${ctx.filmData?.manufacturer ?? ""} ${ctx.filmData?.film_name ?? ""}`.trim() || "Unknown Film";
    case "FILM_SPEED":
      return `ISO ${ctx.filmData?.iso || "400"}`;
    case "FOCAL_LENGTH":
      if (lens?.mode === "single" && lens.singleLens) return `${writtenNumber(lens.singleLens.focalLength || "50")}mm`;
      if (lens?.mode === "multiple") {
        const l = frameLens(lens, n);
        return l ? `${writtenNumber(l.focalLength || l.focalMin || "50")}mm` : "50mm";
      }
      return "50mm";
    case "MAX_APERTURE":
      if (lens?.mode === "single" && lens.singleLens) return `f${stripAperture(lens.singleLens.maxAperture || "2.8")}`;
      if (lens?.mode === "multiple") {
        const l = frameLens(lens, n);
        return l ? `f${stripAperture(l.maxAperture || l.apertureMax || "2.8")}` : "f2.8";
      }
      return "f2.8";
    default:
      return key;
  }
}

/** The value of tag `key` in example frame n (from 1), from the wizard's records. */
export function exampleTagValue(ctx: ExampleContext, key: string, n: number): string {
  switch (key) {
    case "DATE":
      return formatPatternDate(exampleDate(ctx, n), effectiveDateFormat(ctx), ctx.now);
    case "COUNTER":
      return String(n).padStart(ctx.counterPadding, "0");
    case "ORIGINAL_FILENAME": {
      const photo = ctx.photos[n - 1];
      return photo ? stemOf(fileNameOf(photo)) : "original-filename";
    }
    case "SPACE":
      return " ";
  }
  return wizardValue(ctx, key, n);
}

/** One segment per pattern item, for example frame n: each reads exactly as it does in the
 * name the batch writes, a SPACE that the frame's empty tags take with them as an empty
 * segment. */
export function exampleSegments(ctx: ExampleContext, n: number): ExampleSegment[] {
  const segments = ctx.pattern.map((item) => {
    if (item.type === "text")
      return { text: textItemName(item.value, ctx.replaceDashes), title: "text", isSpace: false };
    const title = `[${tagLabel(item.value)}]`;
    if (item.value === SPACE_TAG) {
      return ctx.replaceDashes ? { text: spaceName(true), title, isSpace: false } : { text: "", title, isSpace: true };
    }
    return { text: tagTextName(exampleTagValue(ctx, item.value, n), ctx.replaceDashes), title, isSpace: false };
  });
  const stands = standingItems(
    ctx.pattern.map((item, at) => ({
      isSpace: item.type === "tag" && item.value === SPACE_TAG,
      text: segments[at].text,
    })),
  );
  return segments.map((segment, at) => (stands[at] ? segment : { text: "", title: segment.title, isSpace: false }));
}

const LIVE_FIELDS: Readonly<Record<string, keyof LiveMetadata>> = {
  CAMERA_MODEL: "cameraModel",
  LENS_NAME: "lensName",
  FILM_NAME: "filmName",
  FOCAL_LENGTH: "focalLength",
  MAX_APERTURE: "maxAperture",
};

type AvailabilityContext = Pick<ExampleContext, "isInWizard" | "lensData" | "liveMetadata">;

export function isTagAvailable(ctx: AvailabilityContext, key: string): boolean {
  if (ctx.isInWizard) return !(ctx.lensData?.mode === "none" && isLensTag(key));
  const field = LIVE_FIELDS[key];
  if (ctx.liveMetadata.length === 0 || !field) return true;
  return ctx.liveMetadata.some((record) => record[field].trim() !== "");
}

/** True in the tools view when the pattern uses a metadata tag that one of the read photos
 * lacks. */
export function hasIncompleteMetadata(ctx: AvailabilityContext & Pick<ExampleContext, "pattern">): boolean {
  if (ctx.isInWizard || ctx.liveMetadata.length === 0) return false;
  return ctx.pattern.some((item) => {
    const field = item.type === "tag" ? LIVE_FIELDS[item.value] : undefined;
    return !!field && ctx.liveMetadata.some((record) => record[field].trim() === "");
  });
}

/** The chips in the order shown: available first, then unavailable, each in chip order. */
export function chipOrder(ctx: AvailabilityContext): { tag: TagKey; available: boolean }[] {
  const chips = METADATA_TAGS.map((tag) => ({ tag, available: isTagAvailable(ctx, tag) }));
  return [...chips.filter((c) => c.available), ...chips.filter((c) => !c.available)];
}
