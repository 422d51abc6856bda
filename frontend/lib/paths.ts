// Taking photo paths apart and putting target paths together, for the names the wizard
// shows and the files the batch writes. On this system "/" is the only separator: "\" is an
// ordinary character of a file name and never splits one.

export interface SplitPath {
  /** The folder; "" when the path has none. */
  directory: string;
  filename: string;
  /** Always false here: kept so that callers pass the style on unchanged. */
  usesWindowsSeparators: boolean;
}

export function splitPath(path: string): SplitPath {
  const cut = path.lastIndexOf("/");
  if (cut < 0) return { directory: "", filename: path, usesWindowsSeparators: false };
  return { directory: path.slice(0, cut), filename: path.slice(cut + 1), usesWindowsSeparators: false };
}

export function joinPath(directory: string, name: string, useWindowsSeparators: boolean): string {
  if (!directory) return name;
  const joined = `${directory}/${name}`;
  return useWindowsSeparators ? joined.replaceAll("/", "\\") : joined;
}

export function fileNameOf(path: string): string {
  return splitPath(path).filename || path;
}

/** `name` in `directory`, with exactly one separator between them. */
export function joinFolderPath(directory: string, name: string): string {
  if (!directory) return name;
  const folder = directory.endsWith("/") ? directory.slice(0, -1) : directory;
  return `${folder}/${name}`;
}

/** The camera's name for people: the model alone when it already starts with the make. */
export function combineMakeModel(make: string, model: string): string {
  if (!make && !model) return "";
  if (!make) return model;
  if (!model) return make;
  if (model.trim().toLowerCase().startsWith(make.trim().toLowerCase())) return model;
  return `${make} ${model}`;
}

const LAST_EXTENSION = /\.[^./]+$/;

/** The name without its last extension: a final "." followed by characters that are neither
 * "." nor "/" ("roll.01.tif" → "roll.01"; "a." has none and stays whole). */
export function stemOf(name: string): string {
  return name.replace(LAST_EXTENSION, "");
}

/** The last extension with its dot and letter case (".JPG"), or "" when there is none. */
export function extensionOf(name: string): string {
  return LAST_EXTENSION.exec(name)?.[0] ?? "";
}
