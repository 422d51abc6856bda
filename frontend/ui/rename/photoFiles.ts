// Which handed-in or chosen files the rename builder takes: the image kinds it can rename.
import { PICKER_EXTENSIONS } from "../../lib/photoFormats";
import { plural } from "../../lib/plural";

export const PHOTO_EXTENSIONS = PICKER_EXTENSIONS;

export const photoExtensionPattern = new RegExp(`\\.(${PHOTO_EXTENSIONS.join("|")})$`, "i");

export function photosOf(paths: readonly string[]): string[] {
  return paths.filter((path) => photoExtensionPattern.test(path));
}

export const photoCountText = (n: number) => `${plural(n, "photo", "photos")} selected`;
