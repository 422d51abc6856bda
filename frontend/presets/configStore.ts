// The custom configuration document: the user's own film types, film formats and frame
// sizes, kept by the back end as opaque text. Every operation reads the text anew, so a
// change by one screen is seen at the next read by any other. The stored text is compact
// JSON in the document's own key order; keys this page does not know keep their places.
import { reportPresetError, type PresetBackend } from "./backend";
import {
  DEFAULT_FILM_FORMATS,
  DEFAULT_FILM_TYPES,
  DEFAULT_FRAME_SIZES,
  type FilmFormatOption,
  type FilmTypeOption,
  type FrameSizeTable,
} from "./filmConstants";
import { cloneOrdered, parseOrdered, setOrderedKey, stringifyOrdered } from "./orderedJson";

const COMPONENT = "ConfigStore";

export interface FrameSizeConfig {
  userCustom: FrameSizeTable;
  lastModified: string;
}

export interface CustomConfig {
  customFilmTypes: FilmTypeOption[];
  customFilmFormats: FilmFormatOption[];
  customFrameSizeConfig: FrameSizeConfig;
  lastModified: string;
  [unknownKey: string]: unknown;
}

export interface CurrentConfig {
  filmTypes: FilmTypeOption[];
  filmFormats: FilmFormatOption[];
  frameSizeConfig: { defaults: FrameSizeTable; userCustom: FrameSizeTable; lastModified: string };
  lastModified?: string;
}

/** The page's clock as stored: ISO 8601 in UTC with milliseconds and "Z". */
export const nowIso = (): string => new Date().toISOString();

export function emptyCustomConfig(now: string = nowIso()): CustomConfig {
  return {
    customFilmTypes: [],
    customFilmFormats: [],
    customFrameSizeConfig: { userCustom: {}, lastModified: now },
    lastModified: now,
  };
}

/** The stored text as the page writes it. */
export function serializeCustomConfig(config: CustomConfig): string {
  return stringifyOrdered(config);
}

/**
 * The stored document as read: absent (the back end answered empty text), a parsed value
 * (its shape unchecked), or unreadable (the command failed or the text is not JSON).
 */
export type StoredDocument =
  { kind: "absent" } | { kind: "document"; value: unknown } | { kind: "unreadable"; error: unknown };

export async function readStoredDocument(backend: PresetBackend): Promise<StoredDocument> {
  let value: unknown;
  try {
    const text = await backend.invoke("load_custom_config", {});
    if (text === "") return { kind: "absent" };
    value = parseOrdered(text);
  } catch (error) {
    reportPresetError(backend, COMPONENT, "Failed to load custom config:", error);
    return { kind: "unreadable", error };
  }
  // "null" carries nothing: read as no document, like an absent file.
  return value === null ? { kind: "absent" } : { kind: "document", value };
}

export async function loadCustomConfig(backend: PresetBackend): Promise<CustomConfig | null> {
  const stored = await readStoredDocument(backend);
  return stored.kind === "document" ? (stored.value as CustomConfig) : null;
}

export async function saveCustomConfig(backend: PresetBackend, config: CustomConfig): Promise<void> {
  try {
    await backend.invoke("save_custom_config", { config: serializeCustomConfig(config) });
  } catch (error) {
    reportPresetError(backend, COMPONENT, "Failed to save custom config:", error);
    throw error;
  }
}

function listAt<T>(document: unknown, key: string): T[] {
  const list =
    document !== null && typeof document === "object" && !Array.isArray(document)
      ? (document as Record<string, unknown>)[key]
      : undefined;
  if (!Array.isArray(list)) throw new TypeError(`The custom configuration has no ${key} list`);
  return list as T[];
}

function noDocumentConfig(now: string): CurrentConfig {
  return {
    filmTypes: [...DEFAULT_FILM_TYPES],
    filmFormats: [...DEFAULT_FILM_FORMATS],
    frameSizeConfig: { defaults: cloneOrdered({ ...DEFAULT_FRAME_SIZES }), userCustom: {}, lastModified: now },
    lastModified: now,
  };
}

export async function getCurrentConfig(backend: PresetBackend): Promise<CurrentConfig> {
  const now = nowIso();
  const fallback = noDocumentConfig(now);
  try {
    const config = await loadCustomConfig(backend);
    if (config === null) return fallback;
    const frames = (config as { customFrameSizeConfig?: Partial<FrameSizeConfig> | null }).customFrameSizeConfig;
    const merged: CurrentConfig = {
      filmTypes: [...DEFAULT_FILM_TYPES, ...listAt<FilmTypeOption>(config, "customFilmTypes")],
      filmFormats: [...DEFAULT_FILM_FORMATS, ...listAt<FilmFormatOption>(config, "customFilmFormats")],
      frameSizeConfig: {
        defaults: fallback.frameSizeConfig.defaults,
        userCustom: frames?.userCustom ?? {},
        lastModified: frames?.lastModified ?? now,
      },
    };
    if (config.lastModified !== undefined) merged.lastModified = config.lastModified;
    return merged;
  } catch (error) {
    reportPresetError(backend, COMPONENT, "getCurrentConfig: Error occurred:", error);
    return fallback;
  }
}

export async function resetCustomConfig(backend: PresetBackend): Promise<void> {
  await saveCustomConfig(backend, emptyCustomConfig());
}

type ListKey = "customFilmTypes" | "customFilmFormats";

interface ListRules<T> {
  key: ListKey;
  builtIn: readonly { value: string }[];
  current: (config: CurrentConfig) => readonly { value: string }[];
  copy: (option: T) => T;
  texts: {
    exists: string;
    cannotRemove: string;
    noneToRemove: string;
    cannotUpdate: string;
    noneToUpdate: string;
    notFound: string;
  };
}

const FILM_TYPE_RULES: ListRules<FilmTypeOption> = {
  key: "customFilmTypes",
  builtIn: DEFAULT_FILM_TYPES,
  current: (config) => config.filmTypes,
  copy: ({ value, label }) => ({ value, label }),
  texts: {
    exists: "Film type already exists",
    cannotRemove: "Cannot remove default film type",
    noneToRemove: "No custom film types to remove",
    cannotUpdate: "Cannot update default film type",
    noneToUpdate: "No custom film types to update",
    notFound: "Film type not found",
  },
};

const FILM_FORMAT_RULES: ListRules<FilmFormatOption> = {
  key: "customFilmFormats",
  builtIn: DEFAULT_FILM_FORMATS,
  current: (config) => config.filmFormats,
  copy: ({ value, label, icon }) => ({ value, label, icon }),
  texts: {
    exists: "Film format already exists",
    cannotRemove: "Cannot remove default film format",
    noneToRemove: "No custom film formats to remove",
    cannotUpdate: "Cannot update default film format",
    noneToUpdate: "No custom film formats to update",
    notFound: "Film format not found",
  },
};

/**
 * The stored document to change, or null when there is none. A stored text that cannot be
 * read is never overwritten: an add refuses with the read's error, while remove and update
 * find nothing to change in it.
 */
async function documentToChange(
  backend: PresetBackend,
  refuseUnreadable: boolean,
): Promise<Record<string, unknown> | null> {
  const stored = await readStoredDocument(backend);
  if (stored.kind === "unreadable" && refuseUnreadable) throw stored.error;
  return stored.kind === "document" ? (stored.value as Record<string, unknown>) : null;
}

async function writeWithList(
  backend: PresetBackend,
  document: Record<string, unknown>,
  key: ListKey,
  list: unknown[],
): Promise<void> {
  setOrderedKey(document, key, list);
  setOrderedKey(document, "lastModified", nowIso());
  await saveCustomConfig(backend, document as CustomConfig);
}

async function addOption<T extends { value: string }>(
  backend: PresetBackend,
  rules: ListRules<T>,
  option: T,
): Promise<void> {
  const current = await getCurrentConfig(backend);
  if (rules.current(current).some((entry) => entry.value === option.value)) {
    throw new Error(rules.texts.exists);
  }
  const document =
    (await documentToChange(backend, true)) ?? (emptyCustomConfig() as unknown as Record<string, unknown>);
  const list = listAt<T>(document, rules.key);
  await writeWithList(backend, document, rules.key, [...list, rules.copy(option)]);
}

/**
 * The stored document and its list, for a change to the custom entry `value`: a built-in
 * entry is never changed, and without a stored document there is nothing to change.
 */
async function customListToChange<T extends { value: string }>(
  backend: PresetBackend,
  rules: ListRules<T>,
  value: string,
  refusals: { builtIn: string; noDocument: string },
): Promise<{ document: Record<string, unknown>; list: T[] }> {
  if (rules.builtIn.some((entry) => entry.value === value)) throw new Error(refusals.builtIn);
  const document = await documentToChange(backend, false);
  if (!document) throw new Error(refusals.noDocument);
  return { document, list: listAt<T>(document, rules.key) };
}

async function removeOption<T extends { value: string }>(
  backend: PresetBackend,
  rules: ListRules<T>,
  value: string,
): Promise<void> {
  const { document, list } = await customListToChange(backend, rules, value, {
    builtIn: rules.texts.cannotRemove,
    noDocument: rules.texts.noneToRemove,
  });
  await writeWithList(
    backend,
    document,
    rules.key,
    list.filter((entry) => entry.value !== value),
  );
}

async function updateOption<T extends { value: string }>(
  backend: PresetBackend,
  rules: ListRules<T>,
  oldValue: string,
  option: T,
): Promise<void> {
  const { document, list } = await customListToChange(backend, rules, oldValue, {
    builtIn: rules.texts.cannotUpdate,
    noDocument: rules.texts.noneToUpdate,
  });
  const index = list.findIndex((entry) => entry.value === oldValue);
  if (index < 0) throw new Error(rules.texts.notFound);
  const next = [...list];
  next[index] = rules.copy(option);
  await writeWithList(backend, document, rules.key, next);
}

export const addCustomFilmType = (backend: PresetBackend, option: FilmTypeOption) =>
  addOption(backend, FILM_TYPE_RULES, option);
export const removeCustomFilmType = (backend: PresetBackend, value: string) =>
  removeOption(backend, FILM_TYPE_RULES, value);
export const updateCustomFilmType = (backend: PresetBackend, oldValue: string, option: FilmTypeOption) =>
  updateOption(backend, FILM_TYPE_RULES, oldValue, option);
export const addCustomFilmFormat = (backend: PresetBackend, option: FilmFormatOption) =>
  addOption(backend, FILM_FORMAT_RULES, option);
export const updateCustomFilmFormat = (backend: PresetBackend, oldValue: string, option: FilmFormatOption) =>
  updateOption(backend, FILM_FORMAT_RULES, oldValue, option);
export const removeCustomFilmFormat = (backend: PresetBackend, value: string) =>
  removeOption(backend, FILM_FORMAT_RULES, value);
