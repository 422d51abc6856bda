// The command map: every command of the back end with its arguments and its answer. The
// argument key lists below are what the shell decodes, in decode order; a test compares them
// with the program's own command table.
import type {
  AccountStatus,
  BackupDecision,
  BackupExportOptions,
  BackupExportSummary,
  BackupImportSummary,
  BackupPreview,
  CameraPreset,
  FileStats,
  FilmPreset,
  GldataAnswer,
  LensPreset,
  PatternItem,
  PhotoMetadata,
  PreviewCacheInfo,
  PublicSession,
  RenamePhotoMetadata,
  RenamePreview,
  SignInResult,
  SyncSummary,
  UpdateCheckResult,
  UpdatePrefs,
  UsageRecord,
  UsageStore,
} from "./records";

type NoArgs = Record<string, never>;
interface C<A, R> {
  args: A;
  answer: R;
}

export interface CommandMap {
  // debug log
  debug_log: C<{ message: string }, null>;
  debug_log_info: C<{ component: string; info: string }, null>;
  debug_log_error: C<{ component: string; error: string }, null>;
  debug_log_warning: C<{ warning: string }, null>;
  debug_log_performance: C<{ operation: string; durationMs: number }, null>;
  log_system_info: C<NoArgs, null>;
  get_debug_logs: C<NoArgs, string>;
  clear_debug_logs: C<NoArgs, null>;
  clear_debug_logs_with_message: C<{ message: string }, null>;
  is_debug_enabled: C<NoArgs, boolean>;
  enable_debug_logging: C<NoArgs, null>;
  disable_debug_logging: C<NoArgs, null>;
  generate_debug_report: C<{ userDescription: string }, string>;
  // ExifTool and photo files
  check_exiftool: C<NoArgs, string>;
  ensure_exiftool: C<NoArgs, string>;
  get_exiftool_version: C<NoArgs, string>;
  /** With `datesOnly` only the record's date tags are written and nothing is cleared. */
  write_metadata: C<{ photoPaths: string[]; metadata: PhotoMetadata; datesOnly?: boolean }, number>;
  clear_all_metadata: C<{ photoPaths: string[] }, number>;
  clear_grainledger_metadata: C<
    { photoPaths: string[]; includeIso?: boolean; includeLens?: boolean },
    number
  >;
  copy_file: C<{ source: string; destination: string }, null>;
  delete_file: C<{ path: string }, null>;
  file_exists: C<{ path: string }, boolean>;
  open_folder: C<{ path: string }, null>;
  get_file_stats: C<{ path: string }, FileStats>;
  load_image_path: C<{ path: string }, string>;
  convert_to_dng: C<{ inputPath: string; outputPath: string }, string>;
  convert_multiple_to_dng: C<{ inputPaths: string[]; outputDir: string }, unknown>;
  get_preview_cache_info: C<NoArgs, PreviewCacheInfo>;
  clear_preview_cache: C<NoArgs, PreviewCacheInfo>;
  get_preview: C<{ path: string; targetPx: number }, string>;
  generate_previews: C<
    { paths: string[]; targetPx: number; session: string },
    Record<string, string>
  >;
  generate_rename_preview: C<
    {
      photoPaths: string[];
      pattern: PatternItem[];
      counterPadding: number;
      dateFormat: string;
      replaceDashes: boolean;
      dateValue: string;
      customDateValue: string | null;
    },
    RenamePreview[]
  >;
  extract_photo_metadata: C<{ photoPaths: string[] }, RenamePhotoMetadata[]>;
  apply_file_rename: C<{ renamePairs: RenamePreview[] }, null>;
  validate_gldata: C<{ gldataPath: string }, number>;
  import_gldata: C<{ gldataPath: string; photoPaths: string[] }, GldataAnswer>;
  calculate_35mm_equivalent: C<
    { focalLength: number; format: string; formatSize?: string | null },
    unknown
  >;
  // presets, configuration, usage, backups
  load_film_presets: C<NoArgs, FilmPreset[]>;
  load_lens_presets: C<NoArgs, LensPreset[]>;
  load_camera_presets: C<NoArgs, CameraPreset[]>;
  save_film_preset: C<{ preset: FilmPreset }, FilmPreset>;
  save_lens_preset: C<{ preset: LensPreset }, LensPreset>;
  save_camera_preset: C<{ preset: CameraPreset }, CameraPreset>;
  delete_film_preset: C<{ id: string }, null>;
  delete_lens_preset: C<{ id: string }, null>;
  delete_camera_preset: C<{ id: string }, null>;
  load_custom_config: C<NoArgs, string>;
  save_custom_config: C<{ config: string }, null>;
  get_usage_store: C<NoArgs, UsageStore>;
  set_preset_pinned: C<{ kind: string; key: string; pinned: boolean }, UsageStore>;
  record_preset_usage: C<{ record: UsageRecord }, UsageStore>;
  clear_preset_usage: C<NoArgs, UsageStore>;
  export_backup: C<{ path: string; options: BackupExportOptions }, BackupExportSummary>;
  preview_backup: C<{ path: string }, BackupPreview>;
  import_backup_with_decisions: C<
    { path: string; decisions: BackupDecision[] },
    BackupImportSummary
  >;
  import_backup: C<{ path: string }, BackupImportSummary>;
  import_presets: C<{ path: string }, Record<string, unknown>>;
  export_all_presets: C<{ path: string }, null>;
  // account, sync, updates, plug-in
  account_login: C<{ email: string; password: string }, SignInResult>;
  account_register: C<
    { email: string; password: string; firstName: string; lastName: string },
    SignInResult
  >;
  account_logout: C<NoArgs, null>;
  account_session_check: C<NoArgs, AccountStatus>;
  get_account_session: C<NoArgs, PublicSession | null>;
  sync_now: C<NoArgs, SyncSummary>;
  get_sync_status: C<NoArgs, SyncSummary>;
  reset_sync_state: C<NoArgs, null>;
  check_for_updates: C<{ force: boolean }, UpdateCheckResult>;
  get_update_prefs: C<NoArgs, UpdatePrefs>;
  set_update_channel: C<{ channel: string }, UpdatePrefs>;
  skip_update_version: C<{ version: string }, UpdatePrefs>;
  clear_skipped_update: C<NoArgs, UpdatePrefs>;
  download_update: C<{ url: string; filename?: string | null; sha256?: string | null }, string>;
  open_update_file: C<{ path: string }, null>;
  reveal_update_file: C<{ path: string }, null>;
  get_app_version: C<NoArgs, string>;
  install_lightroom_plugin: C<NoArgs, string>;
  uninstall_lightroom_plugin: C<NoArgs, string>;
  is_lightroom_plugin_installed: C<NoArgs, boolean>;
  get_installed_plugin_version: C<NoArgs, string>;
}

export type CommandName = keyof CommandMap;
export type ArgsOf<K extends CommandName> = CommandMap[K]["args"];
export type AnswerOf<K extends CommandName> = CommandMap[K]["answer"];

/** Argument keys of every command in the order the shell decodes them. */
export const COMMAND_KEYS: { readonly [K in CommandName]: readonly (keyof ArgsOf<K>)[] } = {
  debug_log: ["message"],
  debug_log_info: ["component", "info"],
  debug_log_error: ["component", "error"],
  debug_log_warning: ["warning"],
  debug_log_performance: ["operation", "durationMs"],
  log_system_info: [],
  get_debug_logs: [],
  clear_debug_logs: [],
  clear_debug_logs_with_message: ["message"],
  is_debug_enabled: [],
  enable_debug_logging: [],
  disable_debug_logging: [],
  generate_debug_report: ["userDescription"],
  check_exiftool: [],
  ensure_exiftool: [],
  get_exiftool_version: [],
  write_metadata: ["photoPaths", "metadata", "datesOnly"],
  clear_all_metadata: ["photoPaths"],
  clear_grainledger_metadata: ["photoPaths", "includeIso", "includeLens"],
  copy_file: ["source", "destination"],
  delete_file: ["path"],
  file_exists: ["path"],
  open_folder: ["path"],
  get_file_stats: ["path"],
  load_image_path: ["path"],
  convert_to_dng: ["inputPath", "outputPath"],
  convert_multiple_to_dng: ["inputPaths", "outputDir"],
  get_preview_cache_info: [],
  clear_preview_cache: [],
  get_preview: ["path", "targetPx"],
  generate_previews: ["paths", "targetPx", "session"],
  generate_rename_preview: [
    "photoPaths",
    "pattern",
    "counterPadding",
    "dateFormat",
    "replaceDashes",
    "dateValue",
    "customDateValue",
  ],
  extract_photo_metadata: ["photoPaths"],
  apply_file_rename: ["renamePairs"],
  validate_gldata: ["gldataPath"],
  import_gldata: ["gldataPath", "photoPaths"],
  calculate_35mm_equivalent: ["focalLength", "format", "formatSize"],
  load_film_presets: [],
  load_lens_presets: [],
  load_camera_presets: [],
  save_film_preset: ["preset"],
  save_lens_preset: ["preset"],
  save_camera_preset: ["preset"],
  delete_film_preset: ["id"],
  delete_lens_preset: ["id"],
  delete_camera_preset: ["id"],
  load_custom_config: [],
  save_custom_config: ["config"],
  get_usage_store: [],
  set_preset_pinned: ["kind", "key", "pinned"],
  record_preset_usage: ["record"],
  clear_preset_usage: [],
  export_backup: ["path", "options"],
  preview_backup: ["path"],
  import_backup_with_decisions: ["path", "decisions"],
  import_backup: ["path"],
  import_presets: ["path"],
  export_all_presets: ["path"],
  account_login: ["email", "password"],
  account_register: ["email", "password", "firstName", "lastName"],
  account_logout: [],
  account_session_check: [],
  get_account_session: [],
  sync_now: [],
  get_sync_status: [],
  reset_sync_state: [],
  check_for_updates: ["force"],
  get_update_prefs: [],
  set_update_channel: ["channel"],
  skip_update_version: ["version"],
  clear_skipped_update: [],
  download_update: ["url", "filename", "sha256"],
  open_update_file: ["path"],
  reveal_update_file: ["path"],
  get_app_version: [],
  install_lightroom_plugin: [],
  uninstall_lightroom_plugin: [],
  is_lightroom_plugin_installed: [],
  get_installed_plugin_version: [],
};

/** Commands whose arguments hold a password: never written to any log. */
export const SECRET_ARGUMENT_COMMANDS: ReadonlySet<string> = new Set([
  "account_login",
  "account_register",
]);

/** A call as diagnostics may show it: the arguments of a secret-bearing command are withheld. */
export function describeCall(cmd: string, args: unknown): string {
  if (SECRET_ARGUMENT_COMMANDS.has(cmd)) return `${cmd} (arguments withheld)`;
  let text: string;
  try {
    text = JSON.stringify(args ?? {});
  } catch {
    text = String(args);
  }
  return `${cmd} ${text}`;
}
