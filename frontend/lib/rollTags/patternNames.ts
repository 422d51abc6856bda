// The file names the batch writes: the destination step's pattern with each tag's text for
// one frame. The builder's examples preview these names; these are the ones written.
import { frameDateFor, startOfLocalDay, todayYmd } from "../dateHelpers";
import { writtenNumber } from "../numberText";
import { combineMakeModel, fileNameOf, stemOf } from "../paths";
import { spaceName, standingItems, tagTextName, textItemName } from "../patterns/nameParts";
import type { PatternItem } from "../../models/records";
import { isLensTag } from "../patterns/tags";
import { bareAperture, firstSet, formatFocalRange, isFrameWithoutLens, photoLens } from "./lens";
import type { Roll } from "./roll";

const pad = (n: number, width: number) => String(n).padStart(width, "0");

/** The calendar day whose date the DATE tag shows for frame n. */
function patternDay(roll: Roll, n: number, now: Date): string {
  const settings = roll.destinationSettings;
  const today = todayYmd(now);
  switch (settings.dateValue) {
    case "per_frame":
      return frameDateFor(roll.photos, n - 1, settings.frameDates, settings.customDateValue || today) ?? today;
    case "custom_date":
      return settings.customDateValue || today;
    case "file_creation": {
      const first = roll.photos[0];
      return roll.scanDates[roll.photos[n - 1]] || (first && roll.scanDates[first]) || today;
    }
    default:
      return today;
  }
}

function formatDay(day: Date, format: string): string {
  const year = pad(day.getFullYear(), 4);
  return format
    .replaceAll("YYYY", year)
    .replaceAll("MM", pad(day.getMonth() + 1, 2))
    .replaceAll("DD", pad(day.getDate(), 2))
    .replaceAll("YY", year.slice(-2));
}

function dateText(roll: Roll, n: number, now: Date): string {
  const settings = roll.destinationSettings;
  const format = settings.useCustomDate ? settings.customDateFormat : settings.dateFormat || "YYYY-MM-DD";
  if (!format) return "";
  const day = startOfLocalDay(patternDay(roll, n, now)) ?? startOfLocalDay(todayYmd(now))!;
  return formatDay(day, format);
}

function lensNameText(roll: Roll, n: number): string {
  const lensData = roll.lensData;
  if (lensData?.mode === "single" && lensData.singleLens) return lensData.singleLens.name || "Unknown Lens";
  const assigned = lensData?.mode === "multiple" ? lensData.lensAssignments?.[String(n - 1)] : undefined;
  if (assigned) return assigned.name || "Unknown Lens";
  return "No Lens";
}

/** The text of one rename tag for frame n (from 1). `now` is the moment "today" means. */
export function buildPatternFilename(tag: string, n: number, roll: Roll, now: Date): string {
  if (isLensTag(tag) && isFrameWithoutLens(roll.lensData, n - 1)) return "";
  const lens = photoLens(roll.lensData, n - 1);
  switch (tag) {
    case "DATE":
      return dateText(roll, n, now);
    case "CAMERA_MODEL": {
      const camera = roll.cameraData;
      return (camera && combineMakeModel(camera.manufacturer ?? "", camera.model ?? "")) || "Unknown Camera";
    }
    case "LENS_NAME":
      return lensNameText(roll, n);
    case "FILM_NAME": {
      const film = roll.filmData;
      return (film && `${film.manufacturer ?? ""} ${film.film_name ?? ""}`.trim()) || "Unknown Film";
    }
    case "FILM_SPEED":
      return `ISO ${roll.filmData?.iso || "400"}`;
    case "FOCAL_LENGTH":
      return (lens && formatFocalRange(lens)) || "50mm";
    case "MAX_APERTURE":
      if (!lens) return "f2.8";
      return `f${writtenNumber(bareAperture(firstSet(lens, ["maxAperture", "apertureMax", "aperture_max"]) ?? "2.8"))}`;
    case "COUNTER":
      return pad(n, roll.destinationSettings.counterPadding || 3);
    case "ORIGINAL_FILENAME": {
      const photo = roll.photos[n - 1];
      return (photo && stemOf(fileNameOf(photo))) || `photo_${n}`;
    }
    case "SPACE":
      return " ";
    default:
      return tag;
  }
}

/** A pattern is in use when it has items and the photos do not keep their own names. */
export function patternInUse(settings: Roll["destinationSettings"]): boolean {
  return (settings.filenamePattern?.length ?? 0) > 0 && !settings.useExistingFilenames;
}

/** The file name, without extension, that the pattern gives frame n. */
export function patternName(roll: Roll, n: number, now: Date): string {
  const { filenamePattern, replaceDashes } = roll.destinationSettings;
  const pieces = filenamePattern.map((item: PatternItem) => {
    if (item.type !== "tag") return { isSpace: false, text: textItemName(item.value, replaceDashes) };
    if (item.value === "SPACE") return { isSpace: true, text: spaceName(replaceDashes) };
    return { isSpace: false, text: tagTextName(buildPatternFilename(item.value, n, roll, now), replaceDashes) };
  });
  const stands = standingItems(pieces);
  return pieces
    .filter((_piece, at) => stands[at])
    .map((piece) => piece.text)
    .join("");
}
