// Records that travel between the page and the back end, as the commands answer them.

export interface PreviewReadyEvent {
  session: string;
  path: string;
  preview_path: string | null;
  error: string | null;
  done: number;
  total: number;
}

export interface PreviewCacheInfo {
  files: number;
  bytes: number;
  path: string;
}

export interface FileStats {
  /** Null where the file system keeps no birth time (network and FUSE mounts). */
  created: string | null;
  modified: string;
  // Always sent by the back end; optional for the pages that only read the times.
  /** A regular file, links followed. */
  is_file?: boolean;
  /** This program may replace it where it is. */
  writable?: boolean;
  /** The path with links, "." and ".." resolved. */
  resolved_path?: string;
  /** A photo the tag writer takes: its first bytes agree with its name's format, and it holds
   * more than they do. */
  is_image?: boolean;
  /** Why it is not one, when more can be said ("it looks like a JPEG: name it .jpg"). */
  image_problem?: string | null;
}

/** What the full erase answers: how many photos it cleared, and why each other one was not. */
export interface ClearAnswer {
  cleared: number;
  failures: ClearFailure[];
}

export interface ClearFailure {
  /** The photo as the page named it. */
  photo: string;
  /** The back end's own text for it ("Failed to replace …: Operation not permitted (os error 1)"). */
  reason: string;
}

export interface PhotoMetadata {
  camera_make: string | null;
  camera_model: string | null;
  camera_serial: string | null;
  lens_name: string | null;
  lens_manufacturer: string | null;
  lens_serial: string | null;
  focal_length: string | null;
  focal_length_35mm: string | null;
  max_aperture: string | null;
  film_manufacturer: string | null;
  film_name: string | null;
  film_format: string | null;
  film_iso: string | null;
  film_stock_type: string | null;
  film_stock_type_label: string | null;
  date_time_original: string | null;
  shutter_speed: string | null;
  aperture_value: string | null;
  exposure_compensation: string | null;
  metering_mode: string | null;
  exposure_mode: string | null;
  white_balance: string | null;
  flash_mode: string | null;
}

/** What `extract_photo_metadata` reads from a photo for renaming. */
export interface RenamePhotoMetadata {
  date: string;
  camera_model: string;
  lens_name: string;
  film_name: string;
  film_speed: string;
  focal_length: string;
  max_aperture: string;
}

export interface PatternItem {
  type: "tag" | "text";
  value: string;
  id?: string;
}

export interface RenamePreview {
  old: string;
  new: string;
}

export interface FilmPreset {
  id: string;
  name: string;
  manufacturer: string;
  film_name: string;
  film_stock_type: string | null;
  iso: string;
  format: string;
  icon: string | null;
  created: string;
  modified: string;
}

export interface CameraPreset {
  id: string;
  name: string;
  manufacturer: string;
  model: string;
  serial: string;
  film_format: string | null;
  supported_frame_sizes: string[] | null;
  interchangeable_backs: boolean;
  created: string;
  modified: string;
}

export interface LensPreset {
  id: string;
  name: string;
  lens_name: string;
  manufacturer: string | null;
  model: string | null;
  focal_min: string;
  focal_max: string | null;
  focal_length_35mm: string | null;
  aperture_max: string;
  aperture_min: string | null;
  lens_serial: string | null;
  icon: string | null;
  created: string;
  modified: string;
}

export interface UsageEntry {
  count: number;
  last_used: string;
}

export type PresetKind = "camera" | "film" | "lens";

export interface UsageStore {
  version: number;
  pinned: Partial<Record<PresetKind, string[]>>;
  usage: Partial<Record<PresetKind, Record<string, UsageEntry>>>;
  camera_lens: Record<string, Record<string, UsageEntry>>;
}

export interface UsageRecord {
  camera_key: string | null;
  film_key: string | null;
  lens_keys: string[];
}

export interface BackupExportOptions {
  kind: string;
  include_cameras: boolean;
  include_films: boolean;
  include_lenses: boolean;
  include_config: boolean;
}

export interface BackupExportSummary {
  cameras: number;
  films: number;
  lenses: number;
  config_included: boolean;
}

export interface BackupDecision {
  kind: PresetKind;
  incoming_index: number;
  action: "skip" | "replace" | "add";
}

export interface BackupConflict {
  kind: PresetKind;
  incoming_index: number;
  incoming: Record<string, unknown>;
  existing: Record<string, unknown>;
}

export interface BackupInvalid {
  kind: PresetKind;
  incoming_index: number;
  incoming: Record<string, unknown>;
  reason: string;
}

export interface BackupPreview {
  conflicts: BackupConflict[];
  invalid: BackupInvalid[];
  totals: { cameras: number; films: number; lenses: number };
  config_present: boolean;
}

export interface BackupImportSummary {
  cameras_added: number;
  cameras_replaced: number;
  cameras_skipped: number;
  films_added: number;
  films_replaced: number;
  films_skipped: number;
  lenses_added: number;
  lenses_replaced: number;
  lenses_skipped: number;
  config_restored: boolean;
  invalid: BackupInvalid[];
}

/** What `validate_gldata` and `import_gldata` answer; read by the companion-data import. */
export type GldataAnswer = Record<string, unknown>;

export interface AccountUser {
  id: number;
  email: string;
  first_name: string;
  last_name: string;
}

export interface PublicSession {
  user: AccountUser;
  device_id: string;
  device_name: string;
  product: string;
  signed_in_at?: string | null;
  last_verified?: string | null;
}

export interface SignInResult {
  status: "ok" | "error";
  message?: string | null;
  error_code?: string | null;
  session?: PublicSession | null;
  registered: boolean;
}

export interface AccountStatus {
  signed_in: boolean;
  offline?: boolean;
  session?: PublicSession | null;
  signed_out_reason?: string | null;
  message?: string | null;
}

export interface SyncSkipped {
  path: string;
  reason: string;
}

export interface SyncSummary {
  ok: boolean;
  pulled: number;
  pushed: number;
  deleted_locally: number;
  conflicts: number;
  server_version: number;
  last_sync?: string | null;
  message?: string | null;
  skipped: SyncSkipped[];
}

export interface UpdatePrefs {
  channel: "stable" | "beta";
  skipped_version?: string | null;
  last_checked?: string | null;
  last_available_version?: string | null;
}

export interface ReleaseInfo {
  version: string;
  download_url: string;
  released_at?: string | null;
  notes?: string | null;
  notes_url?: string | null;
  filename?: string | null;
  size?: number | null;
  sha256?: string | null;
  kind?: string | null;
}

export interface UpdateCheckResult {
  success: boolean;
  update_available: boolean;
  current_version: string;
  channel: string;
  latest?: ReleaseInfo | null;
  skipped: boolean;
  checked_at: string;
  downloads_url: string;
  error?: string | null;
}

export interface DownloadProgress {
  received: number;
  total?: number | null;
  percent?: number | null;
  filename: string;
}

export interface SyncAppliedEvent {
  [key: string]: unknown;
}

/** A menu choice: an item id, or a Tools menu item with its tab. */
export type MenuActionEvent = string | { action: "tools"; tab: string };

type MissingKeys<T, K extends readonly PropertyKey[]> = Exclude<keyof T, K[number]>;
/** The keys of record T, every one and no other: a list that misses a key of T, or names one
 * T lacks, does not compile. */
const keysOf =
  <T>() =>
  <const K extends readonly (keyof T)[]>(
    ...keys: K & ([MissingKeys<T, K>] extends [never] ? unknown : { missing: MissingKeys<T, K> })
  ): readonly (keyof T)[] =>
    keys;

/** The keys of each record the commands carry, by the page's name; compared with the
 * program's records (`grainledger-cli commands --records`). */
export const RECORD_KEYS = {
  PreviewCacheInfo: keysOf<PreviewCacheInfo>()("files", "bytes", "path"),
  FileStats: keysOf<FileStats>()(
    "created",
    "modified",
    "is_file",
    "writable",
    "resolved_path",
    "is_image",
    "image_problem",
  ),
  ClearAnswer: keysOf<ClearAnswer>()("cleared", "failures"),
  ClearFailure: keysOf<ClearFailure>()("photo", "reason"),
  PhotoMetadata: keysOf<PhotoMetadata>()(
    "camera_make",
    "camera_model",
    "camera_serial",
    "lens_name",
    "lens_manufacturer",
    "lens_serial",
    "focal_length",
    "focal_length_35mm",
    "max_aperture",
    "film_manufacturer",
    "film_name",
    "film_format",
    "film_iso",
    "film_stock_type",
    "film_stock_type_label",
    "date_time_original",
    "shutter_speed",
    "aperture_value",
    "exposure_compensation",
    "metering_mode",
    "exposure_mode",
    "white_balance",
    "flash_mode",
  ),
  RenamePhotoMetadata: keysOf<RenamePhotoMetadata>()(
    "date",
    "camera_model",
    "lens_name",
    "film_name",
    "film_speed",
    "focal_length",
    "max_aperture",
  ),
  PatternItem: keysOf<PatternItem>()("type", "value", "id"),
  RenamePreview: keysOf<RenamePreview>()("old", "new"),
  FilmPreset: keysOf<FilmPreset>()(
    "id",
    "name",
    "manufacturer",
    "film_name",
    "film_stock_type",
    "iso",
    "format",
    "icon",
    "created",
    "modified",
  ),
  CameraPreset: keysOf<CameraPreset>()(
    "id",
    "name",
    "manufacturer",
    "model",
    "serial",
    "film_format",
    "supported_frame_sizes",
    "interchangeable_backs",
    "created",
    "modified",
  ),
  LensPreset: keysOf<LensPreset>()(
    "id",
    "name",
    "lens_name",
    "manufacturer",
    "model",
    "focal_min",
    "focal_max",
    "focal_length_35mm",
    "aperture_max",
    "aperture_min",
    "lens_serial",
    "icon",
    "created",
    "modified",
  ),
  UsageEntry: keysOf<UsageEntry>()("count", "last_used"),
  UsageStore: keysOf<UsageStore>()("version", "pinned", "usage", "camera_lens"),
  UsageRecord: keysOf<UsageRecord>()("camera_key", "film_key", "lens_keys"),
  BackupExportOptions: keysOf<BackupExportOptions>()(
    "kind",
    "include_cameras",
    "include_films",
    "include_lenses",
    "include_config",
  ),
  BackupExportSummary: keysOf<BackupExportSummary>()("cameras", "films", "lenses", "config_included"),
  BackupDecision: keysOf<BackupDecision>()("kind", "incoming_index", "action"),
  BackupConflict: keysOf<BackupConflict>()("kind", "incoming_index", "incoming", "existing"),
  BackupInvalid: keysOf<BackupInvalid>()("kind", "incoming_index", "incoming", "reason"),
  BackupPreview: keysOf<BackupPreview>()("conflicts", "invalid", "totals", "config_present"),
  BackupImportSummary: keysOf<BackupImportSummary>()(
    "cameras_added",
    "cameras_replaced",
    "cameras_skipped",
    "films_added",
    "films_replaced",
    "films_skipped",
    "lenses_added",
    "lenses_replaced",
    "lenses_skipped",
    "config_restored",
    "invalid",
  ),
  AccountUser: keysOf<AccountUser>()("id", "email", "first_name", "last_name"),
  PublicSession: keysOf<PublicSession>()(
    "user",
    "device_id",
    "device_name",
    "product",
    "signed_in_at",
    "last_verified",
  ),
  SignInResult: keysOf<SignInResult>()("status", "message", "error_code", "session", "registered"),
  AccountStatus: keysOf<AccountStatus>()("signed_in", "offline", "session", "signed_out_reason", "message"),
  SyncSkipped: keysOf<SyncSkipped>()("path", "reason"),
  SyncSummary: keysOf<SyncSummary>()(
    "ok",
    "pulled",
    "pushed",
    "deleted_locally",
    "conflicts",
    "server_version",
    "last_sync",
    "message",
    "skipped",
  ),
  UpdatePrefs: keysOf<UpdatePrefs>()("channel", "skipped_version", "last_checked", "last_available_version"),
  ReleaseInfo: keysOf<ReleaseInfo>()(
    "version",
    "download_url",
    "released_at",
    "notes",
    "notes_url",
    "filename",
    "size",
    "sha256",
    "kind",
  ),
  UpdateCheckResult: keysOf<UpdateCheckResult>()(
    "success",
    "update_available",
    "current_version",
    "channel",
    "latest",
    "skipped",
    "checked_at",
    "downloads_url",
    "error",
  ),
} as const;
