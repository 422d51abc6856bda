// Registration of the update commands and the preference commands' read-change-write.
#include "commands/updates/updates.h"

#include <cstdint>
#include <optional>
#include <string>

#include "commands/updates/download_files.h"
#include "commands/updates/update_check.h"
#include "commands/updates/update_download.h"
#include "commands/updates/update_prefs.h"
#include "platform/opener.h"
#include "storage/storage.h"

namespace gl::updates {

namespace {
// Fills the command table with the update commands and holds the glue between their arguments and
// the code that does the work. Preference changes go through change_prefs, which reads, edits and
// rewrites the file under one lock. The download command passes its arguments on unchecked, as
// download_update checks them itself. The file commands first pass the sent path through
// ensure_in_downloads and hand its answer, not the sent text, to the desktop.
constexpr const char* kOpenFailedText = "Failed to open installer: ";
constexpr const char* kRevealFailedText = "Failed to reveal file: ";

// Runs `change` on the preferences with the store's mutex held from forming the path through
// reading, changing and writing, so no concurrent change is lost.
template <class F>
Result<UpdatePrefs> change_prefs(App& app, F change) {
  // The guard lives until the function returns, so it also covers the write. Taking it separately
  // for the read and the write would let another command's change fall between them and be
  // overwritten.
  auto store = app.storage().lock();
  if (!store) return store.failure();
  auto path = prefs_path((*store)->app_data_dir());
  // The read cannot fail: a missing or unreadable file gives the defaults, and the write below
  // then stores those defaults with the change applied.
  UpdatePrefs prefs = read_prefs(path);
  change(prefs);
  if (auto written = write_prefs(path, prefs); !written) return written.failure();
  return prefs;
}

void register_prefs_commands(CommandTable& table) {
  table.add("get_update_prefs", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<UpdatePrefs> {
              auto store = app.storage().lock();
              if (!store) return store.failure();
              // The guard is held during the read too, so this does not run in the middle of
              // another command's change. A failed lock is the one error this command itself
              // answers.
              UpdatePrefs prefs = read_prefs(prefs_path((*store)->app_data_dir()));
              decorate_prefs(prefs);
              return prefs;
            });
  table.add(
      "set_update_channel", Mode::kSync, kStorage, std::make_tuple(arg<std::string>("channel")),
      [](App& app, std::string channel) -> Result<UpdatePrefs> {
        // The name is checked before the lock is taken, so a bad channel leaves the file
        // untouched. "BETA" is stored as "beta".
        auto normalized = normalize_channel(channel);
        if (!normalized) return normalized.failure();
        auto prefs = change_prefs(app, [&](UpdatePrefs& stored) { stored.channel = *normalized; });
        // Decorating comes after the write, so the new channel appears as effective_channel in the
        // answer but not in the file, where that key is not read back anyway.
        if (prefs) decorate_prefs(*prefs);
        return prefs;
      });
  table.add(
      "skip_update_version", Mode::kSync, kStorage, std::make_tuple(arg<std::string>("version")),
      [](App& app, std::string version) -> Result<UpdatePrefs> {
        // The version is stored exactly as sent, without trimming or parsing. The answer is not
        // decorated: effective_channel is empty when the file was readable and "stable" when the
        // defaults were used.
        return change_prefs(app, [&](UpdatePrefs& prefs) { prefs.skipped_version = version; });
      });
  table.add("clear_skipped_update", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<UpdatePrefs> {
              return change_prefs(app, [](UpdatePrefs& prefs) { prefs.skipped_version.reset(); });
            });
}

void register_online_commands(CommandTable& table) {
  table.add("check_for_updates", Mode::kAsync, kStorage,
            std::make_tuple(arg<std::optional<bool>>("force")),
            // `force` changes nothing: every call asks the service.
            [](App& app, std::optional<bool>) { return check_for_updates(app); });
  table.add(
      "download_update", Mode::kAsync, kNone,
      std::make_tuple(arg<std::string>("url"), path_arg<std::optional<std::string>>("filename"),
                      arg<std::optional<std::string>>("sha256"),
                      arg<std::optional<std::uint64_t>>("size")),
      [](App& app, std::string url, std::optional<std::string> filename,
         std::optional<std::string> sha256, std::optional<std::uint64_t> size) {
        // A missing filename is replaced by the last part of the address and a missing size skips
        // the length check, but a missing digest is refused before any request is made.
        return download_update(app, url, filename, sha256, size);
      });
}

void register_file_commands(CommandTable& table) {
  table.add("open_update_file", Mode::kSync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) -> Result<void> {
              // The check comes before the opener, so a path it refuses never reaches the desktop.
              // Its own error is answered as it is, without the prefix used for opener errors.
              auto inside = ensure_in_downloads(path);
              if (!inside) return inside.failure();
              if (auto opened = platform::open_path(*inside); !opened)
                return fail(kOpenFailedText + opened.error());
              return ok();
            });
  table.add("reveal_update_file", Mode::kSync, kNone, std::make_tuple(path_arg("path")),
            [](App&, std::string path) -> Result<void> {
              auto inside = ensure_in_downloads(path);
              if (!inside) return inside.failure();
              if (auto shown = platform::reveal_path(*inside); !shown)
                return fail(kRevealFailedText + shown.error());
              return ok();
            });
}
}  // namespace

void register_updates_commands(CommandTable& table) {
  // Needs no shared object, so it answers even when both mutexes are poisoned.
  table.add("get_app_version", Mode::kSync, kNone, std::make_tuple(),
            [](App&) -> Result<std::string> { return std::string(kAppVersion); });
  register_prefs_commands(table);
  register_online_commands(table);
  register_file_commands(table);
}

}  // namespace gl::updates
