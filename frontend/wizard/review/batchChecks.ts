// What the batch learns from the disk before it writes anything: that every photo can be
// tagged, which path each photo and target truly names, and which targets already hold a
// file that a copy would replace. Only reading commands are sent here.
import type { Platform } from "../../bridge/platform";
import { namesAndMore } from "../../lib/nameList";
import { fileNameOf, splitPath } from "../../lib/paths";
import { plural, pluralWord } from "../../lib/plural";
import { samePathKey, type PathKeys } from "../../lib/rollTags/targets";

type Invoke = Platform["invoke"];

/** What the disk says of one path. `resolved` is the back end's path with links followed, or
 * null when it could not tell. */
export interface PathFacts {
  exists: boolean;
  isFile: boolean;
  writable: boolean;
  resolved: string | null;
  /** Its first bytes are those of a photo format the tags can be written into. */
  image: boolean;
  /** Why it is not, in the back end's words, when more can be said ("it looks like a JPEG:
   * name it .jpg"). */
  imageProblem?: string | null;
}

const MISSING: PathFacts = { exists: false, isFile: false, writable: false, resolved: null, image: false };

export async function factsOf(invoke: Invoke, path: string): Promise<PathFacts> {
  try {
    const stats = await invoke("get_file_stats", { path });
    return {
      exists: true,
      isFile: stats.is_file ?? true,
      writable: stats.writable ?? true,
      resolved: stats.resolved_path || null,
      image: stats.is_image ?? true,
      imageProblem: stats.image_problem ?? null,
    };
  } catch {
    // Stats can fail for a file that is there (replaced while they were read): whether it is
    // there is still known, and the rest is left to the commands themselves.
    const exists = await invoke("file_exists", { path }).catch(() => false);
    return exists ? { exists, isFile: true, writable: true, resolved: null, image: true } : MISSING;
  }
}

const NOT_TAGGABLE = "not an image that can be tagged";
export const NOT_AN_IMAGE = `${NOT_TAGGABLE} (JPEG, TIFF, PNG, HEIC or camera raw)`;

/** Why a photo cannot be tagged, or null when it can. `inPlace`: the photo itself is written. */
export function photoProblem(facts: PathFacts, inPlace: boolean): string | null {
  if (!facts.exists) return "not found (moved or deleted after it was chosen)";
  if (!facts.isFile) return "not a file";
  if (!facts.image) return facts.imageProblem ? `${NOT_TAGGABLE} (${facts.imageProblem})` : NOT_AN_IMAGE;
  if (inPlace && !facts.writable) return "read-only, so it cannot be tagged where it is";
  return null;
}

export interface PhotoProblem {
  photo: string;
  reason: string;
}

/** The error text of a roll refused before any write: the cause, then each photo and why. */
export function problemsText(problems: readonly PhotoProblem[]): string {
  const n = problems.length;
  const head = `Nothing was written: ${plural(n, "photo", "photos")} cannot be tagged.`;
  return [head, ...problems.map((p) => `${p.photo}: ${p.reason}`)].join("\n");
}

/** The question asked before existing files are replaced: how many, and the first names. */
export function replaceQuestion(existing: readonly string[]): string {
  const n = existing.length;
  const what = `${plural(n, "file", "files")} ${pluralWord(n, "already exists", "already exist")}`;
  return `${what} where the tagged files go and will be replaced: ${namesAndMore(existing.map(fileNameOf))}. Those files will be lost.`;
}

export interface Preflight {
  problems: PhotoProblem[];
  /** Keys that name each photo and target as one file, links resolved where the disk could. */
  keys: PathKeys;
  /** Targets that hold a file other than their own photo, in photo order. */
  existing: string[];
}

/** Checks every photo and target of a roll with reading commands only. A target that does not
 * exist yet is keyed by its folder's resolved path, so two spellings of one folder still meet.
 * `inPlace(i)`: photo i is written itself rather than copied or converted. */
export async function preflight(
  invoke: Invoke,
  photos: readonly string[],
  targets: readonly string[],
  inPlace: (i: number) => boolean,
): Promise<Preflight> {
  const folders = new Map<string, Promise<PathFacts>>();
  const folderFacts = (folder: string) => {
    let facts = folders.get(folder);
    if (!facts) folders.set(folder, (facts = factsOf(invoke, folder)));
    return facts;
  };
  const keyOf = async (path: string, facts: PathFacts): Promise<string> => {
    if (facts.resolved) return facts.resolved;
    if (facts.exists) return samePathKey(path);
    const { directory, filename } = splitPath(path);
    const folder = directory === "" && path.startsWith("/") ? "/" : directory;
    if (!folder) return samePathKey(path);
    const resolved = (await folderFacts(folder)).resolved;
    return resolved ? samePathKey(`${resolved}/${filename}`) : samePathKey(path);
  };

  // Every photo's and target's stats are asked for at once, in photo order: the host answers
  // them in the order asked, and the roll waits for about one round trip instead of one a photo.
  // Only a target that is not there yet asks again, for its folder, once its own answer is in.
  const checks = photos.map(async (photo, i) => {
    const photoFacts = factsOf(invoke, photo);
    const targetFacts = samePathKey(targets[i]) === samePathKey(photo) ? photoFacts : factsOf(invoke, targets[i]);
    const [photoKey, targetKey] = await Promise.all([
      photoFacts.then((facts) => keyOf(photo, facts)),
      targetFacts.then((facts) => keyOf(targets[i], facts)),
    ]);
    return { photoFacts: await photoFacts, targetFacts: await targetFacts, photoKey, targetKey };
  });

  const problems: PhotoProblem[] = [];
  const photoKeys: string[] = [];
  const targetKeys: string[] = [];
  const existing: string[] = [];
  // The findings in photo order, whichever answer came first.
  for (const [i, check] of (await Promise.all(checks)).entries()) {
    const problem = photoProblem(check.photoFacts, inPlace(i));
    if (problem) problems.push({ photo: photos[i], reason: problem });
    photoKeys.push(check.photoKey);
    targetKeys.push(check.targetKey);
    if (check.targetFacts.exists && check.targetKey !== check.photoKey) existing.push(targets[i]);
  }
  return { problems, keys: { photos: photoKeys, targets: targetKeys }, existing };
}
