// The erase tool's counted texts, singular for one photo.
const photos = (n: number) => (n === 1 ? "photo" : "photos");
const Photos = (n: number) => (n === 1 ? "Photo" : "Photos");

export const selectedText = (n: number) => `${n} ${photos(n)} selected`;
export const eraseButtonText = (n: number) => `Clear Metadata from ${n} ${Photos(n)}`;
export const confirmMessage = (n: number) =>
  `This will completely erase all metadata from ${n} ${photos(n)}.\n\n` +
  "Unless you have a separate backup, this data will be permanently lost and cannot be recovered.\n\n" +
  "Do you want to continue?";
export const successMessage = (n: number) => `Successfully cleared metadata from ${n} ${photos(n)}!`;
/** Some photos could not be cleared; they stay listed for another try. */
export const partialMessage = (cleared: number, total: number, firstError: string | null) =>
  `❌ Cleared metadata from ${cleared} of ${total} ${photos(total)}. ` +
  `The ${total - cleared === 1 ? "photo" : "photos"} still listed could not be cleared` +
  (firstError ? `: ${firstError}` : ".");

/** The file name of a path: the text after its last "/". */
export const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);
