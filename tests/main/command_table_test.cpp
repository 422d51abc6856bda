// The program's command table against the published command list: each registered command
// has its row's name, mode, argument keys in decode order and injected objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "main/register_commands.h"

namespace gl {
namespace {

// One expected entry of the command table. The second test finds the registered entry by `name`
// and compares the other three fields for equality, so a row states the exact registration and not
// a minimum.
struct Row {
  const char* name;
  Mode mode;
  // Order counts, because the vectors are compared element by element: `copy_file` registered as
  // destination, source would fail against {"source", "destination"}. An empty list means the
  // command declares no keys. Keys a caller may leave out are listed too, such as `keepExisting`
  // of `convert_to_dng`.
  std::vector<std::string> keys;
  // Compared as a whole value: a command registered with `kStorage` fails against a row that says
  // `kNone`, just as the reverse does.
  unsigned inject;
};

// Short names keep most rows of the list on one line; the unnamed namespace keeps them out of
// other test sources.
constexpr Mode S = Mode::kSync;
constexpr Mode A = Mode::kAsync;

// Both tests read this one list. It is built on the first call and lives until the program ends,
// so the returned reference and the `name` pointers stay valid. The order of rows is free, since
// entries are looked up by name; only the order of keys inside a row is checked.
const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      {"debug_log", S, {"message"}, kLogger},
      {"debug_log_info", S, {"component", "info"}, kLogger},
      {"debug_log_error", S, {"component", "error"}, kLogger},
      {"debug_log_warning", S, {"warning"}, kLogger},
      {"debug_log_performance", S, {"operation", "durationMs"}, kLogger},
      {"log_system_info", S, {}, kLogger},
      {"get_debug_logs", S, {}, kLogger},
      {"clear_debug_logs", S, {}, kLogger},
      {"clear_debug_logs_with_message", S, {"message"}, kLogger},
      {"is_debug_enabled", S, {}, kLogger},
      {"enable_debug_logging", S, {}, kLogger},
      {"disable_debug_logging", S, {}, kLogger},
      {"generate_debug_report", A, {"userDescription"}, kLogger},
      {"check_exiftool", A, {}, kNone},
      {"ensure_exiftool", A, {}, kNone},
      {"get_exiftool_version", A, {}, kNone},
      {"write_metadata", A, {"photoPaths", "metadata", "datesOnly", "sourcePaths"}, kStorage},
      {"clear_all_metadata", A, {"photoPaths"}, kStorage},
      {"clear_grainledger_metadata", A, {"photoPaths", "includeIso", "includeLens"}, kNone},
      {"copy_file", A, {"source", "destination"}, kNone},
      {"delete_file", A, {"path"}, kNone},
      {"file_exists", A, {"path"}, kNone},
      {"open_folder", A, {"path"}, kNone},
      {"get_file_stats", S, {"path"}, kNone},
      {"load_image_path", S, {"path"}, kNone},
      {"convert_to_dng", A, {"inputPath", "outputPath", "keepExisting"}, kLogger},
      {"convert_multiple_to_dng", A, {"inputPaths", "outputDir"}, kLogger},
      {"get_preview_cache_info", S, {}, kNone},
      {"clear_preview_cache", S, {}, kNone},
      {"get_preview", A, {"path", "targetPx"}, kNone},
      {"generate_previews", A, {"paths", "targetPx", "session"}, kNone},
      {"generate_rename_preview",
       A,
       {"photoPaths", "pattern", "counterPadding", "dateFormat", "replaceDashes", "dateValue",
        "customDateValue"},
       kNone},
      {"extract_photo_metadata", A, {"photoPaths"}, kNone},
      {"apply_file_rename", A, {"renamePairs"}, kNone},
      {"validate_gldata", A, {"gldataPath"}, kNone},
      {"import_gldata", A, {"gldataPath", "photoPaths"}, kNone},
      {"calculate_35mm_equivalent", S, {"focalLength", "format", "formatSize"}, kNone},
      {"load_film_presets", S, {}, kStorage},
      {"load_lens_presets", S, {}, kStorage},
      {"load_camera_presets", S, {}, kStorage},
      {"save_film_preset", S, {"preset"}, kStorage},
      {"save_lens_preset", S, {"preset"}, kStorage},
      {"save_camera_preset", S, {"preset"}, kStorage},
      {"delete_film_preset", S, {"id"}, kStorage},
      {"delete_lens_preset", S, {"id"}, kStorage},
      {"delete_camera_preset", S, {"id"}, kStorage},
      {"load_custom_config", S, {}, kStorage},
      {"save_custom_config", S, {"config"}, kStorage},
      {"get_usage_store", S, {}, kStorage},
      {"set_preset_pinned", S, {"kind", "key", "pinned"}, kStorage},
      {"record_preset_usage", S, {"record"}, kStorage},
      {"clear_preset_usage", S, {}, kStorage},
      {"export_backup", S, {"path", "options"}, kStorage},
      {"preview_backup", S, {"path"}, kStorage},
      {"import_backup_with_decisions", S, {"path", "decisions"}, kStorage},
      {"import_backup", S, {"path"}, kStorage},
      {"import_presets", A, {"path"}, kStorage},
      {"export_all_presets", S, {"path"}, kStorage},
      {"account_login", A, {"email", "password"}, kStorage},
      {"account_register", A, {"email", "password", "firstName", "lastName"}, kStorage},
      {"account_logout", A, {}, kStorage},
      {"account_session_check", A, {}, kStorage},
      {"get_account_session", S, {}, kStorage},
      {"sync_now", A, {}, kStorage},
      {"get_sync_status", S, {}, kStorage},
      {"reset_sync_state", S, {}, kStorage},
      {"check_for_updates", A, {"force"}, kStorage},
      {"get_update_prefs", S, {}, kStorage},
      {"set_update_channel", S, {"channel"}, kStorage},
      {"skip_update_version", S, {"version"}, kStorage},
      {"clear_skipped_update", S, {}, kStorage},
      {"download_update", A, {"url", "filename", "sha256", "size"}, kNone},
      {"open_update_file", S, {"path"}, kNone},
      {"reveal_update_file", S, {"path"}, kNone},
      {"get_app_version", S, {}, kNone},
      {"install_lightroom_plugin", A, {}, kNone},
      {"uninstall_lightroom_plugin", S, {}, kNone},
      {"is_lightroom_plugin_installed", S, {}, kNone},
      {"get_installed_plugin_version", S, {}, kNone},
  };
  return kRows;
}

// Guards the list by itself, without a command table. A new command needs its row and new totals
// here, and the sync total changes only if its mode is `S`.
TEST(ProgramCommandTableTest, TheListItselfHoldsSeventyNineCommands) {
  std::set<std::string> names;
  int sync = 0;
  for (const auto& row : rows()) {
    names.insert(row.name);
    if (row.mode == S) ++sync;
  }
  // The two sizes together catch a repeated row: a duplicate added to the list gives 79 names but
  // 80 rows, and a duplicate put in place of another row gives 78 names and 79 rows.
  EXPECT_EQ(names.size(), 79u);
  EXPECT_EQ(rows().size(), 79u);
  // With 79 rows this leaves 29 asynchronous ones, so a row whose mode is flipped by mistake shows
  // up here as 49 or 51.
  EXPECT_EQ(sync, 50);
}

// Compares in both directions: the first loop finds rows without a matching registration, the
// second finds registrations without a row. Commands are only registered and never run, so no
// `App` is needed.
TEST(ProgramCommandTableTest, EveryRegisteredCommandMatchesItsRow) {
  CommandTable table;
  register_all_commands(table);
  std::set<std::string> listed;
  for (const auto& row : rows()) {
    listed.insert(row.name);
    const auto* entry = table.find(row.name);
    if (!entry) {
      // A missing command is recorded without ending the test, so the remaining rows are still
      // compared; `continue` keeps the null `entry` from being read below.
      ADD_FAILURE() << row.name << " is in the command list but not registered";
      continue;
    }
    EXPECT_EQ(entry->name, row.name);
    // The row's name is added to the message because two differing modes, key lists or inject
    // values would not tell which command they belong to.
    EXPECT_EQ(entry->mode, row.mode) << row.name;
    EXPECT_EQ(entry->keys, row.keys) << row.name;
    EXPECT_EQ(entry->inject, row.inject) << row.name;
  }
  // Without this pass a command registered but never listed would go unnoticed, as the loop above
  // asks only for names it already knows.
  for (const auto& name : table.names())
    EXPECT_TRUE(listed.count(name)) << name << " is registered but not in the command list";
}

}  // namespace
}  // namespace gl
