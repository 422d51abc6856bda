// The preset and configuration commands, each run with the store locked for its whole run.
#include "commands/presets/presets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "commands/presets/plain_text_backup.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/text/fill.h"
#include "core/text/text.h"
#include "core/text/time.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"
#include "models/number_text.h"
#include "storage/preset_text.h"

namespace gl::presets {

namespace {
constexpr const char* kReadConfigText = "Failed to read config file: ";
constexpr const char* kCreateConfigDirText = "Failed to create config directory: ";
constexpr const char* kWriteConfigText = "Failed to write config file: ";
constexpr const char* kNotOfKindText = "Not a {} preset: {}";
constexpr const char* kNotInPresetsText = "Not in the presets folder: {}";

using storage::Storage;

// Runs `body` on the locked store; a poisoned lock answers its text and runs nothing.
template <class F>
auto with_store(App& app, F body) -> decltype(body(std::declval<const Storage&>())) {
  auto guard = app.storage().lock();
  if (!guard) return guard.failure();
  return body(**guard);
}

// The stored `created` is kept (read from the one file the id names, when it names one as a
// load does), `modified` is the moment of the save, and the id becomes the path the writer
// answers. The answer holds the texts as the file does.
// A number the photos' tags cannot take is refused here as a restore or a sync would refuse
// it, so that nothing stored is turned away later.
template <class T>
Result<T> save_preset(const Storage& store, T sent) {
  if (auto refused = models::number_refusal(sent)) return fail(*refused);
  const time::Timestamp now = time::now();
  const std::optional<T> stored = store.load_one<T>(sent.id);
  sent = storage::as_stored(std::move(sent));
  sent.created = stored ? stored->created : now;
  sent.modified = now;
  auto path = store.save(sent);
  if (!path) return path.failure();
  sent.id = std::move(path).value();
  return sent;
}

// Removes the stored file of kind T the id names. An id that names any other entry is refused
// and the entry kept, since the page takes null for a preset gone: in the presets folder
// (another kind's file, a name of no kind) as not of the kind, elsewhere as not in the
// folder. An id that names nothing (a preset not stored yet, a file already gone) removes
// nothing and answers null.
template <class T>
Result<void> delete_preset(const Storage& store, const std::string& id) {
  if (auto file = store.stored_preset_file(storage::PresetTraits<T>::kKind, id)) {
    if (::unlink(file->c_str()) != 0) return fail(last_os_error_text());
    return ok();
  }
  struct stat info;
  if (::lstat(id.c_str(), &info) != 0) return ok();
  if (store.in_presets_folder(id)) {
    return fail(fill(kNotOfKindText, storage::PresetTraits<T>::kText, id));
  }
  return fail(fill(kNotInPresetsText, id));
}

// load_{kind}_presets, save_{kind}_preset and delete_{kind}_preset.
template <class T>
void add_kind(CommandTable& table) {
  const std::string kind(storage::PresetTraits<T>::kText);
  table.add("load_" + kind + "_presets", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<std::vector<T>> {
              return with_store(app, [](const Storage& store) -> Result<std::vector<T>> {
                return store.load<T>();
              });
            });
  table.add("save_" + kind + "_preset", Mode::kSync, kStorage, std::make_tuple(arg<T>("preset")),
            [](App& app, T preset) -> Result<T> {
              return with_store(
                  app, [&](const Storage& store) { return save_preset(store, std::move(preset)); });
            });
  table.add("delete_" + kind + "_preset", Mode::kSync, kStorage, std::make_tuple(path_arg("id")),
            [](App& app, std::string id) -> Result<void> {
              return with_store(app,
                                [&](const Storage& store) { return delete_preset<T>(store, id); });
            });
}

}  // namespace

Result<std::string> read_custom_config(const Storage& store) {
  const std::filesystem::path path = store.custom_config_path();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::string();
  auto text = text::read_text_file(path);
  if (!text) return fail(kReadConfigText + text.error());
  return std::move(text).value();
}

Result<void> write_custom_config(App& app, std::string_view text) {
  auto dir = locked_app_data_dir(app);
  if (!dir) return dir.failure();
  struct stat info;
  if (::stat(dir->c_str(), &info) != 0) {
    if (auto made = fs::create_dir_all(*dir); !made) {
      return fail(kCreateConfigDirText + made.error());
    }
  }
  // The file's lock keeps this write and one of another process (a sync applying the
  // account's copy, say) from crossing; taken before the store's mutex, so that a wait for
  // another process never holds it.
  auto lock = fs::lock_for(*dir / storage::kCustomConfigFileName);
  if (!lock) return fail(kWriteConfigText + lock.error());
  return with_store(app, [&](const Storage& store) -> Result<void> {
    if (auto written = fs::replace_file(store.custom_config_path(), text); !written) {
      return fail(kWriteConfigText + written.error());
    }
    return ok();
  });
}

void register_presets_commands(CommandTable& table) {
  storage::for_each_kind([&](auto kind) { add_kind<typename decltype(kind)::type>(table); });
  table.add("load_custom_config", Mode::kSync, kStorage, std::make_tuple(),
            [](App& app) -> Result<std::string> { return with_store(app, read_custom_config); });
  table.add("save_custom_config", Mode::kSync, kStorage,
            std::make_tuple(arg<std::string>("config")),
            [](App& app, std::string config) -> Result<void> {
              return write_custom_config(app, config);
            });
  register_plain_text_commands(table);
}

}  // namespace gl::presets
