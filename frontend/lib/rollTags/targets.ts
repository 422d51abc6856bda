// Where each photo's tagged file goes: the photo itself, a new name beside it, or the
// destination folder; and the check that no target loses a photo before anything is written.
import { extensionOf, fileNameOf, joinFolderPath, joinPath, splitPath, stemOf } from "../paths";
import { isProprietaryRaw } from "../rawFormats";
import type { DestinationSettings } from "../../models/records";
import { patternInUse, patternName } from "./patternNames";
import type { Roll } from "./roll";

export type DestinationCase = "copy_to_folder" | "copy_beside" | "in_place";

export function destinationCase(settings: DestinationSettings): DestinationCase {
  if (settings.destinationType === "copy" && settings.destinationPath) return "copy_to_folder";
  if (settings.destinationType === "overwrite" && patternInUse(settings)) return "copy_beside";
  return "in_place";
}

/** One target path per photo, in photo order. `now` is the moment a DATE tag calls today. */
export function batchTargets(roll: Roll, now: Date): string[] {
  const settings = roll.destinationSettings;
  const where = destinationCase(settings);
  const named = patternInUse(settings);
  return roll.photos.map((photo, i) => {
    const { directory, filename, usesWindowsSeparators } = splitPath(photo);
    // A photo at the top of the file system keeps its absolute path.
    const folder = directory === "" && photo.startsWith("/") ? "/" : directory;
    const beside = (file: string) => (folder === "/" ? `/${file}` : joinPath(folder, file, usesWindowsSeparators));
    const name = filename || `photo_${i}.jpg`;
    const stem = stemOf(name);
    const extension = targetExtension(photo);
    switch (where) {
      case "copy_to_folder":
        return named
          ? joinPath(settings.destinationPath!, patternName(roll, i + 1, now) + extension, usesWindowsSeparators)
          : joinFolderPath(settings.destinationPath!, stem + extension);
      case "copy_beside":
        return beside(patternName(roll, i + 1, now) + extension);
      case "in_place":
        return beside(stem + extension);
    }
  });
}

/** The extension of a photo's tagged file, with its dot: ".dng" for a camera-raw photo, else
 * the photo's own in its letter case, or ".jpg" when it has none. */
export function targetExtension(photo: string): string {
  if (isProprietaryRaw(photo)) return ".dng";
  return extensionOf(fileNameOf(photo)) || ".jpg";
}

// Unicode's White_Space, as the back end's copy and rename judge it: "\s" would also take the
// byte-order mark and leave out the next-line control.
const DOTS_AND_BLANKS = /^[.\p{White_Space}]*$/u;

/** True when a file name holds nothing but dots and white space before its extension
 * ("..jpg", " .jpg", ".jpg", a no-break space): a name that shows as nothing and is easily
 * taken for another. */
export function isBlankName(fileName: string): boolean {
  return DOTS_AND_BLANKS.test(stemOf(fileName));
}

const blankNameText = (target: string) =>
  `The file name "${fileNameOf(target)}" is only dots or blanks: add a tag or a text with a letter or digit to the pattern`;

/** Why a new file of the roll cannot have its name, or null: the first target that is not
 * its own photo and whose name is only dots or blanks. */
export function blankTargetProblem(photos: readonly string[], targets: readonly string[]): string | null {
  const blank = targets.find((target, i) => !isOwnTarget(photos[i], target) && isBlankName(fileNameOf(target)));
  return blank === undefined ? null : blankNameText(blank);
}

/** Why the names the destination settings give cannot be written, or null: a new file whose
 * name is only dots or blanks, or two photos with one target (`targetConflict`). */
export function namingProblem(photos: readonly string[], targets: readonly string[]): string | null {
  return blankTargetProblem(photos, targets) ?? targetConflict(photos, targets);
}

/** A path compared as the file system reads it, without asking the disk: doubled separators
 * and "." parts dropped, ".." taking off the part before it. On this system "\" is a
 * character of a name, so it is kept; a link that makes two names one file is only seen
 * by the back end's resolved path (see `batchChecks`). */
export function samePathKey(path: string): string {
  const absolute = path.startsWith("/");
  const parts: string[] = [];
  for (const part of path.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === ".." && parts.length > 0 && parts[parts.length - 1] !== "..") parts.pop();
    else if (part !== ".." || !absolute) parts.push(part);
  }
  const joined = parts.join("/");
  return absolute ? `/${joined}` : joined || ".";
}

/** The keys the conflict check compares: by default each path's own spelling, normalised. */
export interface PathKeys {
  photos: readonly string[];
  targets: readonly string[];
}

export function lexicalKeys(photos: readonly string[], targets: readonly string[]): PathKeys {
  return { photos: photos.map(samePathKey), targets: targets.map(samePathKey) };
}

/** Why the targets cannot be written, or null when they can: two photos may not share a
 * target, and no target may be another photo of the roll. A target that is its own photo is
 * fine: that photo is tagged where it is. */
export function targetConflict(
  photos: readonly string[],
  targets: readonly string[],
  keys: PathKeys = lexicalKeys(photos, targets),
): string | null {
  const sourceAt = new Map<string, number>();
  keys.photos.forEach((key, i) => {
    if (!sourceAt.has(key)) sourceAt.set(key, i);
  });
  const targetAt = new Map<string, number>();
  for (let i = 0; i < targets.length; i++) {
    const key = keys.targets[i];
    const earlier = targetAt.get(key);
    if (earlier !== undefined) {
      return `Two photos would be written to the same file ${targets[i]}: ${photos[earlier]} and ${photos[i]}`;
    }
    targetAt.set(key, i);
    const source = sourceAt.get(key);
    if (source !== undefined && source !== i) {
      return `The file written for ${photos[i]} would replace ${photos[source]}, another photo of this roll`;
    }
  }
  return null;
}

/** True when photo i is tagged where it is, without a copy. */
export function isOwnTarget(photo: string, target: string): boolean {
  return samePathKey(photo) === samePathKey(target);
}
