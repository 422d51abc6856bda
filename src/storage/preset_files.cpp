// Loading and saving preset files: choosing the file a save writes, writing it atomically,
// and reading a folder of files back into records.
#include <unistd.h>

#include <iterator>
#include <map>
#include <optional>
#include <unordered_set>

#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"
#include "core/text/text.h"
#include "storage/preset_io.h"
#include "storage/preset_text.h"
#include "storage/slug.h"
#include "storage/storage.h"
#include "storage/text_lines.h"

namespace gl::storage {
namespace {

namespace stdfs = std::filesystem;

// The components of a path with repeated separators, inner "." and a trailing separator
// dropped; ".." is kept, so a path that climbs out and back in is a different path.
std::vector<std::string> components(const stdfs::path& path) {
  std::vector<std::string> out;
  for (const stdfs::path& part : path) {
    const std::string& text = part.native();
    if (text.empty()) continue;
    if (text == "." && !out.empty()) continue;
    out.push_back(text);
  }
  return out;
}

bool same_path(const stdfs::path& a, const stdfs::path& b) {
  return components(a) == components(b);
}

// The same path in the one spelling `same_path` compares.
std::string path_key(const stdfs::path& path) {
  std::string key;
  for (const std::string& part : components(path)) key += part + '/';
  return key;
}

// Whether a directory entry stands at a path. A batch save answers for the files it has
// placed or removed in its plan but not yet on disk, so each preset of the batch picks the
// file it would have picked had the ones before it been written one by one.
class Entries {
 public:
  Entries() = default;
  // Answers for the entries of `folder` from one listing of it, taken now, instead of a look
  // at each path: a list save asks about a name or two per preset. A name another process
  // takes meanwhile is still never replaced (fs::place_under_first_free_name).
  explicit Entries(const stdfs::path& folder) {
    auto names = list_folder(folder);
    if (!names) return;  // each path is looked at then
    listed_folder_ = path_key(folder);
    listed_.emplace(std::make_move_iterator(names->begin()), std::make_move_iterator(names->end()));
  }
  bool exists(const stdfs::path& path) const {
    auto planned = planned_.find(path_key(path));
    if (planned != planned_.end()) return planned->second;
    if (listed_ && path_key(path.parent_path()) == listed_folder_) {
      return listed_->count(path.filename().native()) > 0;
    }
    return entry_exists(path);
  }
  void plan(const stdfs::path& path, bool present) {
    planned_[path_key(path)] = present;
    if (!present) first_counters_.clear();  // a file given up may free a lower counter
  }
  // Where the search for a free "<stem>_N" may start: every counter from 2 below it is
  // taken. Without it a batch of presets of one name probes 2, 3, … anew for each one.
  unsigned first_counter(const std::string& stem) const {
    auto found = first_counters_.find(stem);
    return found == first_counters_.end() ? 2 : found->second;
  }
  void taken_below(const std::string& stem, unsigned counter) const {
    first_counters_[stem] = counter;
  }

 private:
  std::map<std::string, bool> planned_;
  mutable std::map<std::string, unsigned> first_counters_;
  std::string listed_folder_;
  std::optional<std::unordered_set<std::string>> listed_;
};

// The file a save writes and the one it replaces. A new file (`names` set) is the first free
// name of its series; it is taken only when it is written, since another process may take a
// name first.
struct Target {
  stdfs::path file;
  std::optional<stdfs::path> old;
  std::optional<fs::NameSeries> names;
};

std::optional<stdfs::path> stored_file_in(const Storage& store, std::string_view id,
                                          const Entries& entries) {
  if (!id.ends_with(kPresetSuffix)) return std::nullopt;
  stdfs::path path{std::string(id)};
  if (!same_path(path.parent_path(), store.presets_dir())) return std::nullopt;
  if (!entries.exists(path)) return std::nullopt;
  return path;
}

std::optional<stdfs::path> stored_preset_in(const Storage& store, PresetKind kind,
                                            std::string_view id, const Entries& entries) {
  auto path = stored_file_in(store, id, entries);
  if (!path || !path->filename().native().starts_with(kind_prefix(kind))) return std::nullopt;
  return path;
}

Target target_path(const Storage& store, PresetKind kind, std::string_view id,
                   std::string_view name, const Entries& entries) {
  const std::string stem = preset_file_stem(kind, name);
  const std::string base_name = stem + std::string(kPresetSuffix);
  Target target;
  if (auto current = stored_preset_in(store, kind, id, entries)) {
    if (current->filename().native() == base_name)
      return Target{*current, std::nullopt, std::nullopt};
    target.old = *current;
  }
  fs::NameSeries names{store.presets_dir(), stem, std::string(kPresetSuffix), 1};
  if (entries.exists(names.at(names.first))) {
    for (names.first = entries.first_counter(stem); entries.exists(names.at(names.first));) {
      ++names.first;
    }
    entries.taken_below(stem, names.first);
  }
  target.file = names.at(names.first);
  target.names = std::move(names);
  return target;
}

bool moves(const Target& target) { return target.old && !same_path(*target.old, target.file); }

// Writes the file and answers the path it now has: a new file may end up under a later name
// of its series than planned when another process took that one meanwhile.
Result<stdfs::path> write_preset_file(Target target, std::string_view text) {
  if (target.names) {
    auto placed = fs::create_under_first_free_name(*target.names, text);
    if (!placed) return placed;
    target.file = std::move(placed).value();
  } else if (auto written = fs::replace_file(target.file, text); !written) {
    return written.failure();
  }
  if (moves(target)) {
    ::unlink(target.old->c_str());  // a file left behind only lists the preset twice
  }
  return target.file;
}

}  // namespace

template <class T>
Result<std::string> Storage::save(const T& preset) const {
  Target target = target_path(*this, PresetTraits<T>::kKind, preset.id, preset.name, Entries{});
  auto written = write_preset_file(std::move(target), preset_file_text(preset));
  if (!written) return written.failure();
  return text::to_utf8_lossy(written->native());
}

namespace {

// A preset file written beside its target, not yet in place.
struct Pending {
  Target target;
  stdfs::path temporary;
};

// The first step of a list save: every file name is planned, then each file is written beside
// its target, in list order, up to the first failure, which is answered.
template <class T>
std::optional<Failure> write_beside(const Storage& store, const std::vector<T>& presets,
                                    std::vector<Pending>& pending) {
  constexpr PresetKind kind = PresetTraits<T>::kKind;
  Entries entries(store.presets_dir());
  std::vector<Target> targets;
  targets.reserve(presets.size());
  for (const T& preset : presets) {
    Target target = target_path(store, kind, preset.id, preset.name, entries);
    entries.plan(target.file, true);
    if (moves(target)) entries.plan(*target.old, false);
    targets.push_back(std::move(target));
  }
  pending.reserve(pending.size() + presets.size());
  for (std::size_t i = 0; i < presets.size(); ++i) {
    stdfs::path temporary = fs::temporary_beside(targets[i].file);
    if (auto written = fs::write_unsynced(targets[i].file, temporary, preset_file_text(presets[i]));
        !written) {
      return written.failure();
    }
    pending.push_back({std::move(targets[i]), std::move(temporary)});
  }
  return std::nullopt;
}

// The last step: the file system is synced once for all the files written beside their
// targets, then each is put in place in order; the first failure discards the rest.
Result<void> place_all(const Storage& store, std::vector<Pending>& pending) {
  auto discard_from = [&](std::size_t first) {
    for (std::size_t i = first; i < pending.size(); ++i) ::unlink(pending[i].temporary.c_str());
  };
  if (pending.empty()) return ok();
  if (auto synced = fs::sync_file_system(store.presets_dir()); !synced) {
    discard_from(0);
    return synced.failure();
  }
  for (std::size_t i = 0; i < pending.size(); ++i) {
    Pending& file = pending[i];
    if (file.target.names) {
      auto placed = fs::place_under_first_free_name(file.temporary, *file.target.names);
      if (!placed) {
        discard_from(i + 1);
        return placed.failure();
      }
      file.target.file = std::move(placed).value();
    } else if (::rename(file.temporary.c_str(), file.target.file.c_str()) != 0) {
      const Failure failure = fail(last_os_error_text());
      discard_from(i);
      return failure;
    }
    if (moves(file.target)) ::unlink(file.target.old->c_str());
  }
  return ok();
}

}  // namespace

// Saves a list as if preset by preset, in order, stopping at the first failure with the
// presets before it saved, but with one flush to the disk for the whole list instead of one
// per file: every file is written beside its target first, then the file system is synced
// once, then the files are renamed into place. A crash at any point leaves each preset file
// either as it was or whole.
template <class T>
Result<void> Storage::save_all(const std::vector<T>& presets) const {
  std::vector<Pending> pending;
  const std::optional<Failure> stopped = write_beside(*this, presets, pending);
  if (auto placed = place_all(*this, pending); !placed) return placed;
  if (stopped) return *stopped;
  return ok();
}

// The same for three lists, with one flush for all of them: a sync of the file system costs
// about as much for one file as for a thousand.
Result<void> Storage::save_all(const std::vector<models::CameraPreset>& cameras,
                               const std::vector<models::FilmPreset>& films,
                               const std::vector<models::LensPreset>& lenses) const {
  std::vector<Pending> pending;
  std::optional<Failure> stopped = write_beside(*this, cameras, pending);
  if (!stopped) stopped = write_beside(*this, films, pending);
  if (!stopped) stopped = write_beside(*this, lenses, pending);
  if (auto placed = place_all(*this, pending); !placed) return placed;
  if (stopped) return *stopped;
  return ok();
}

template <class T>
std::vector<T> Storage::load() const {
  std::vector<T> presets;
  const stdfs::path folder = presets_dir();
  auto names = list_folder(folder);
  if (!names) return presets;
  const std::string_view prefix = PresetTraits<T>::kPrefix;
  for (const std::string& raw_name : *names) {
    const std::string name = text::to_utf8_lossy(raw_name);
    if (!name.starts_with(prefix) || !name.ends_with(kPresetSuffix)) continue;
    const stdfs::path path = folder / raw_name;
    auto text = text::read_text_file(path);
    if (!text) continue;
    presets.push_back(read_preset_file<T>(path, name, *text));
  }
  return presets;
}

template <class T>
std::optional<T> Storage::load_one(std::string_view id) const {
  auto path = stored_preset_in(*this, PresetTraits<T>::kKind, id, Entries{});
  if (!path) return std::nullopt;
  // A load names the file by the folder and its name; the same file spelled another way
  // ("presets//film_x.txt") is not that id.
  const stdfs::path listed = presets_dir() / path->filename();
  if (text::to_utf8_lossy(listed.native()) != id) return std::nullopt;
  auto text = text::read_text_file(listed);
  if (!text) return std::nullopt;
  return read_preset_file<T>(listed, text::to_utf8_lossy(listed.filename().native()), *text);
}

#define GL_STORE_KIND(T)                                                  \
  template std::vector<T> Storage::load<T>() const;                       \
  template std::optional<T> Storage::load_one<T>(std::string_view) const; \
  template Result<std::string> Storage::save<T>(const T& preset) const;   \
  template Result<void> Storage::save_all<T>(const std::vector<T>&) const;
GL_STORE_KIND(models::FilmPreset)
GL_STORE_KIND(models::LensPreset)
GL_STORE_KIND(models::CameraPreset)
#undef GL_STORE_KIND

std::optional<stdfs::path> Storage::stored_preset_file(PresetKind kind, std::string_view id) const {
  return stored_preset_in(*this, kind, id, Entries{});
}

bool Storage::in_presets_folder(std::string_view id) const {
  return same_path(stdfs::path(std::string(id)).parent_path(), presets_dir());
}

}  // namespace gl::storage
