// The page's one copy of the user's frame sizes, shared by every screen, and the operations
// that read it, combine it with the built-in sizes and change it. A change is made on a copy
// that becomes the cache only once it has been written, so a failed write leaves nothing
// behind in memory either.
import { reportPresetError, type PresetBackend } from "./backend";
import { nowIso, readStoredDocument, saveCustomConfig, type CustomConfig, type FrameSizeConfig } from "./configStore";
import { DEFAULT_FRAME_SIZES, type FrameSizeOption, type FrameSizeTable } from "./filmConstants";
import { cloneOrdered, setOrderedKey } from "./orderedJson";

const COMPONENT = "FrameSizeConfig";

export interface FrameSizeCache {
  defaults: Readonly<FrameSizeTable>;
  userCustom: FrameSizeTable;
  lastModified: string;
}

/** None until the first operation needs it; replaced by every load. */
export let frameSizeCache: FrameSizeCache | null = null;

// Step-by-step diagnostics of the settings screens, below the console's default level.
const trace = (...parts: unknown[]) => console.debug(...parts);

export async function loadFrameSizeConfig(backend: PresetBackend): Promise<FrameSizeCache> {
  let next: FrameSizeCache;
  try {
    trace("Loading frame size config from backend...");
    const stored = await readStoredDocument(backend);
    const config = stored.kind === "document" ? (stored.value as Partial<CustomConfig>) : null;
    trace("Loaded custom config:", config);
    const frames = config !== null && typeof config === "object" ? config.customFrameSizeConfig : undefined;
    if (frames) {
      trace("Found customFrameSizeConfig in custom config:", frames);
      next = {
        defaults: DEFAULT_FRAME_SIZES,
        userCustom: isTable(frames.userCustom) ? frames.userCustom : {},
        lastModified: frames.lastModified ?? nowIso(),
      };
    } else {
      trace("No customFrameSizeConfig found, using defaults");
      next = { defaults: DEFAULT_FRAME_SIZES, userCustom: {}, lastModified: nowIso() };
    }
  } catch (error) {
    reportPresetError(backend, COMPONENT, "Failed to load frame size config:", error);
    next = { defaults: DEFAULT_FRAME_SIZES, userCustom: {}, lastModified: nowIso() };
  }
  frameSizeCache = next;
  return next;
}

export async function saveFrameSizeConfig(
  backend: PresetBackend,
  config: Pick<FrameSizeCache, "userCustom" | "lastModified">,
): Promise<void> {
  try {
    const stored = await readStoredDocument(backend);
    // A stored text that cannot be read is refused rather than replaced by empty lists.
    if (stored.kind === "unreadable") throw stored.error;
    const old = stored.kind === "document" ? (stored.value as Record<string, unknown>) : null;
    const listOf = (key: string): unknown[] => {
      const list = old !== null && typeof old === "object" ? old[key] : undefined;
      return Array.isArray(list) ? list : [];
    };
    const frames: FrameSizeConfig = { userCustom: config.userCustom, lastModified: config.lastModified };
    const document: CustomConfig = {
      customFilmTypes: listOf("customFilmTypes") as CustomConfig["customFilmTypes"],
      customFilmFormats: listOf("customFilmFormats") as CustomConfig["customFilmFormats"],
      customFrameSizeConfig: frames,
      lastModified: nowIso(),
    };
    await saveCustomConfig(backend, document);
    frameSizeCache =
      "defaults" in config
        ? (config as FrameSizeCache)
        : { defaults: DEFAULT_FRAME_SIZES, userCustom: config.userCustom, lastModified: config.lastModified };
  } catch (error) {
    reportPresetError(backend, COMPONENT, "Failed to save frame size config:", error);
    throw error;
  }
}

const isTable = (value: unknown): value is FrameSizeTable =>
  value !== null && typeof value === "object" && !Array.isArray(value);

async function cacheOrLoad(backend: PresetBackend): Promise<FrameSizeCache> {
  return frameSizeCache ?? (await loadFrameSizeConfig(backend));
}

const own = (table: FrameSizeTable, key: string): FrameSizeOption[] | undefined =>
  Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/** A copy of the cache to change; the copy keeps the stored order of the camera types. */
function draft(cache: FrameSizeCache): FrameSizeCache {
  return { defaults: cache.defaults, userCustom: cloneOrdered(cache.userCustom), lastModified: cache.lastModified };
}

/** A copy of the cache in which `cameraType` has `sizes` of the user's own (none: the type is
 * dropped), stamped now. */
function withUserSizes(cache: FrameSizeCache, cameraType: string, sizes: FrameSizeOption[]): FrameSizeCache {
  const next = draft(cache);
  if (sizes.length === 0) delete next.userCustom[cameraType];
  else setOrderedKey(next.userCustom, cameraType, sizes);
  next.lastModified = nowIso();
  return next;
}

export async function getFrameSizeOptions(backend: PresetBackend, cameraType: string): Promise<FrameSizeOption[]> {
  const cache = await cacheOrLoad(backend);
  const defaults = own(cache.defaults as FrameSizeTable, cameraType) ?? [];
  const user = own(cache.userCustom, cameraType) ?? [];
  trace(`Getting frame size options for ${cameraType}:`);
  trace("  Defaults:", defaults);
  trace("  User Custom:", user);
  const builtInValues = new Set(defaults.map((option) => option.value));
  const combined = [...defaults, ...user.filter((option) => !builtInValues.has(option.value))];
  trace("  Combined result:", combined);
  return combined;
}

export async function addUserFrameSizeOption(
  backend: PresetBackend,
  cameraType: string,
  option: FrameSizeOption,
): Promise<void> {
  trace(`Adding user frame size option: ${cameraType} -> ${option.value} (${option.label})`);
  const cache = await cacheOrLoad(backend);
  if ((own(cache.defaults as FrameSizeTable, cameraType) ?? []).some((o) => o.value === option.value)) {
    throw new Error("This frame size already exists in the default options");
  }
  if ((own(cache.userCustom, cameraType) ?? []).some((o) => o.value === option.value)) {
    throw new Error("This frame size already exists in your custom options");
  }
  const list = own(cache.userCustom, cameraType) ?? [];
  const next = withUserSizes(cache, cameraType, [...list, { value: option.value, label: option.label }]);
  trace("Updated frameSizeCache:", next);
  await saveFrameSizeConfig(backend, next);
  trace("Frame size option saved successfully");
}

/** Stores `change` made to `cameraType`'s own sizes; a type with none of its own is left as it is. */
async function changeUserSizes(
  backend: PresetBackend,
  cameraType: string,
  change: (sizes: FrameSizeOption[]) => FrameSizeOption[],
): Promise<void> {
  const cache = await cacheOrLoad(backend);
  const list = own(cache.userCustom, cameraType);
  if (!list) return;
  await saveFrameSizeConfig(backend, withUserSizes(cache, cameraType, change(list)));
}

export async function removeUserFrameSizeOption(
  backend: PresetBackend,
  cameraType: string,
  value: string,
): Promise<void> {
  await changeUserSizes(backend, cameraType, (list) => list.filter((option) => option.value !== value));
}

export async function updateUserFrameSizeOption(
  backend: PresetBackend,
  cameraType: string,
  oldValue: string,
  option: FrameSizeOption,
): Promise<void> {
  await changeUserSizes(backend, cameraType, (list) => {
    const index = list.findIndex((entry) => entry.value === oldValue);
    if (index < 0) throw new Error("Frame size option not found");
    const replaced = [...list];
    replaced[index] = { value: option.value, label: option.label };
    return replaced;
  });
}
