// Which handed-in or chosen files the rename builder takes: the image kinds it can rename.
export const PHOTO_EXTENSIONS = [
  "jpg", "jpeg", "tif", "tiff", "png", "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef", "srw",
] as const;

export const photoExtensionPattern = new RegExp(`\\.(${PHOTO_EXTENSIONS.join("|")})$`, "i");

export function photosOf(paths: readonly string[]): string[] {
  return paths.filter((path) => photoExtensionPattern.test(path));
}

export const photoCountText = (n: number) => `${n} ${n === 1 ? "photo" : "photos"} selected`;
