// The command map: every command of the back end with its arguments and its answer, each
// declared once; the argument key lists come from the same declaration, in the order the shell
// decodes them, and a test compares them with the program's own command table.
import type {
  AccountStatus,
  BackupDecision,
  BackupExportOptions,
  BackupExportSummary,
  BackupImportSummary,
  BackupPreview,
  CameraPreset,
  ClearAnswer,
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

/** One argument or the answer: only its type is read; `optional` marks a key the call may
 * leave out. */
interface Slot<T, Optional extends boolean> {
  readonly optional: Optional;
  readonly type?: T;
}
const arg = <T>(): Slot<T, false> => ({ optional: false });
const optional = <T>(): Slot<T, true> => ({ optional: true });
const answer = <T>(): Slot<T, false> => ({ optional: false });

type Slots = Record<string, Slot<unknown, boolean>>;
interface Declared<A extends Slots, R> {
  /** The argument keys in the order the shell decodes them, each with its type. */
  readonly args: A;
  readonly answer: Slot<R, false>;
}
const command = <A extends Slots, R>(args: A, answers: Slot<R, false>): Declared<A, R> => ({
  args,
  answer: answers,
});

type TypeOf<S> = S extends Slot<infer T, boolean> ? T : never;
type Flat<T> = { [K in keyof T]: T[K] };
type ArgsFrom<A extends Slots> = [keyof A] extends [never]
  ? NoArgs
  : Flat<
      { [K in keyof A as A[K] extends Slot<unknown, true> ? never : K]: TypeOf<A[K]> } & {
        [K in keyof A as A[K] extends Slot<unknown, true> ? K : never]?: TypeOf<A[K]>;
      }
    >;

/** Every command, each declared once: its argument keys in decode order with their types, and
 * the type of its answer. */
const COMMANDS = {
  // debug log
  debug_log: command({ message: arg<string>() }, answer<null>()),
  debug_log_info: command({ component: arg<string>(), info: arg<string>() }, answer<null>()),
  debug_log_error: command({ component: arg<string>(), error: arg<string>() }, answer<null>()),
  debug_log_warning: command({ warning: arg<string>() }, answer<null>()),
  debug_log_performance: command({ operation: arg<string>(), durationMs: arg<number>() }, answer<null>()),
  log_system_info: command({}, answer<null>()),
  get_debug_logs: command({}, answer<string>()),
  clear_debug_logs: command({}, answer<null>()),
  clear_debug_logs_with_message: command({ message: arg<string>() }, answer<null>()),
  is_debug_enabled: command({}, answer<boolean>()),
  enable_debug_logging: command({}, answer<null>()),
  disable_debug_logging: command({}, answer<null>()),
  generate_debug_report: command({ userDescription: arg<string>() }, answer<string>()),
  // ExifTool and photo files
  check_exiftool: command({}, answer<string>()),
  ensure_exiftool: command({}, answer<string>()),
  get_exiftool_version: command({}, answer<string>()),
  /** With `datesOnly` only the record's date tags are written and nothing is cleared. With
   * `sourcePaths` photo i is made anew from source i, replacing a file there only when whole. */
  write_metadata: command(
    {
      photoPaths: arg<string[]>(),
      metadata: arg<PhotoMetadata>(),
      datesOnly: optional<boolean>(),
      sourcePaths: optional<string[]>(),
    },
    answer<number>(),
  ),
  clear_all_metadata: command({ photoPaths: arg<string[]>() }, answer<ClearAnswer>()),
  clear_grainledger_metadata: command(
    { photoPaths: arg<string[]>(), includeIso: optional<boolean>(), includeLens: optional<boolean>() },
    answer<number>(),
  ),
  copy_file: command({ source: arg<string>(), destination: arg<string>() }, answer<null>()),
  delete_file: command({ path: arg<string>() }, answer<null>()),
  file_exists: command({ path: arg<string>() }, answer<boolean>()),
  open_folder: command({ path: arg<string>() }, answer<null>()),
  get_file_stats: command({ path: arg<string>() }, answer<FileStats>()),
  load_image_path: command({ path: arg<string>() }, answer<string>()),
  /** With `keepExisting` a file at `outputPath` stays: the answer is then a staged DNG to make
   * the tagged file from (`write_metadata`'s `sourcePaths`) and to delete afterwards. */
  convert_to_dng: command(
    { inputPath: arg<string>(), outputPath: arg<string>(), keepExisting: optional<boolean>() },
    answer<string>(),
  ),
  convert_multiple_to_dng: command({ inputPaths: arg<string[]>(), outputDir: arg<string>() }, answer<unknown>()),
  get_preview_cache_info: command({}, answer<PreviewCacheInfo>()),
  clear_preview_cache: command({}, answer<PreviewCacheInfo>()),
  get_preview: command({ path: arg<string>(), targetPx: arg<number>() }, answer<string>()),
  generate_previews: command(
    { paths: arg<string[]>(), targetPx: arg<number>(), session: arg<string>() },
    answer<Record<string, string>>(),
  ),
  generate_rename_preview: command(
    {
      photoPaths: arg<string[]>(),
      pattern: arg<PatternItem[]>(),
      counterPadding: arg<number>(),
      dateFormat: arg<string>(),
      replaceDashes: arg<boolean>(),
      dateValue: arg<string>(),
      customDateValue: arg<string | null>(),
    },
    answer<RenamePreview[]>(),
  ),
  extract_photo_metadata: command({ photoPaths: arg<string[]>() }, answer<RenamePhotoMetadata[]>()),
  apply_file_rename: command({ renamePairs: arg<RenamePreview[]>() }, answer<null>()),
  validate_gldata: command({ gldataPath: arg<string>() }, answer<number>()),
  import_gldata: command({ gldataPath: arg<string>(), photoPaths: arg<string[]>() }, answer<GldataAnswer>()),
  calculate_35mm_equivalent: command(
    { focalLength: arg<number>(), format: arg<string>(), formatSize: optional<string | null>() },
    answer<unknown>(),
  ),
  // presets, configuration, usage, backups
  load_film_presets: command({}, answer<FilmPreset[]>()),
  load_lens_presets: command({}, answer<LensPreset[]>()),
  load_camera_presets: command({}, answer<CameraPreset[]>()),
  save_film_preset: command({ preset: arg<FilmPreset>() }, answer<FilmPreset>()),
  save_lens_preset: command({ preset: arg<LensPreset>() }, answer<LensPreset>()),
  save_camera_preset: command({ preset: arg<CameraPreset>() }, answer<CameraPreset>()),
  delete_film_preset: command({ id: arg<string>() }, answer<null>()),
  delete_lens_preset: command({ id: arg<string>() }, answer<null>()),
  delete_camera_preset: command({ id: arg<string>() }, answer<null>()),
  load_custom_config: command({}, answer<string>()),
  save_custom_config: command({ config: arg<string>() }, answer<null>()),
  get_usage_store: command({}, answer<UsageStore>()),
  set_preset_pinned: command({ kind: arg<string>(), key: arg<string>(), pinned: arg<boolean>() }, answer<UsageStore>()),
  record_preset_usage: command({ record: arg<UsageRecord>() }, answer<UsageStore>()),
  clear_preset_usage: command({}, answer<UsageStore>()),
  export_backup: command({ path: arg<string>(), options: arg<BackupExportOptions>() }, answer<BackupExportSummary>()),
  preview_backup: command({ path: arg<string>() }, answer<BackupPreview>()),
  import_backup_with_decisions: command(
    { path: arg<string>(), decisions: arg<BackupDecision[]>() },
    answer<BackupImportSummary>(),
  ),
  import_backup: command({ path: arg<string>() }, answer<BackupImportSummary>()),
  import_presets: command({ path: arg<string>() }, answer<Record<string, unknown>>()),
  export_all_presets: command({ path: arg<string>() }, answer<null>()),
  // account, sync, updates, plug-in
  account_login: command({ email: arg<string>(), password: arg<string>() }, answer<SignInResult>()),
  account_register: command(
    { email: arg<string>(), password: arg<string>(), firstName: arg<string>(), lastName: arg<string>() },
    answer<SignInResult>(),
  ),
  account_logout: command({}, answer<null>()),
  account_session_check: command({}, answer<AccountStatus>()),
  get_account_session: command({}, answer<PublicSession | null>()),
  sync_now: command({}, answer<SyncSummary>()),
  get_sync_status: command({}, answer<SyncSummary>()),
  reset_sync_state: command({}, answer<null>()),
  check_for_updates: command({ force: arg<boolean>() }, answer<UpdateCheckResult>()),
  get_update_prefs: command({}, answer<UpdatePrefs>()),
  set_update_channel: command({ channel: arg<string>() }, answer<UpdatePrefs>()),
  skip_update_version: command({ version: arg<string>() }, answer<UpdatePrefs>()),
  clear_skipped_update: command({}, answer<UpdatePrefs>()),
  download_update: command(
    {
      url: arg<string>(),
      filename: optional<string | null>(),
      sha256: optional<string | null>(),
      size: optional<number | null>(),
    },
    answer<string>(),
  ),
  open_update_file: command({ path: arg<string>() }, answer<null>()),
  reveal_update_file: command({ path: arg<string>() }, answer<null>()),
  get_app_version: command({}, answer<string>()),
  install_lightroom_plugin: command({}, answer<string>()),
  uninstall_lightroom_plugin: command({}, answer<string>()),
  is_lightroom_plugin_installed: command({}, answer<boolean>()),
  get_installed_plugin_version: command({}, answer<string>()),
};

type Commands = typeof COMMANDS;
export type CommandMap = {
  [K in keyof Commands]: {
    args: ArgsFrom<Commands[K]["args"]>;
    answer: Commands[K] extends Declared<Slots, infer R> ? R : never;
  };
};

export type CommandName = keyof CommandMap;
export type ArgsOf<K extends CommandName> = CommandMap[K]["args"];
export type AnswerOf<K extends CommandName> = CommandMap[K]["answer"];

/** Argument keys of every command in the order the shell decodes them. */
export const COMMAND_KEYS = Object.fromEntries(
  Object.entries(COMMANDS).map(([name, declared]) => [name, Object.keys(declared.args)]),
) as unknown as { readonly [K in CommandName]: readonly (keyof ArgsOf<K>)[] };
