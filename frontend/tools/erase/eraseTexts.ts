// The erase tool's counted texts, singular for one photo.
import { plural, pluralWord } from "../../lib/plural";

const photos = (n: number) => plural(n, "photo", "photos");

export const selectedText = (n: number) => `${photos(n)} selected`;
export const eraseButtonText = (n: number) => `Clear Metadata from ${plural(n, "Photo", "Photos")}`;
export const confirmMessage = (n: number) =>
  `This will completely erase all metadata from ${photos(n)}.\n\n` +
  "Unless you have a separate backup, this data will be permanently lost and cannot be recovered.\n\n" +
  "Do you want to continue?";
export const successMessage = (n: number) => `Successfully cleared metadata from ${photos(n)}!`;
/** Some photos could not be cleared; they stay listed for another try. */
export const partialMessage = (cleared: number, total: number, firstError: string | null) =>
  `❌ Cleared metadata from ${cleared} of ${photos(total)}. ` +
  `The ${pluralWord(total - cleared, "photo", "photos")} still listed could not be cleared` +
  (firstError ? `: ${firstError}` : ".");

/** The file name of a path: the text after its last "/". */
export const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);
