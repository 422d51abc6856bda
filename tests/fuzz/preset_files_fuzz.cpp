// Fuzz target for the preset folder as an older version or a hand edit may leave it. The
// input's parts (split at "\n--\n") are files: a first line naming the file, the rest its
// bytes. A name goes into the presets folder ("film_x.txt", "lens_a b.txt", the old camera
// list "cameras.json"); "legacy:NAME" goes to the old configuration folder in the home. Then
// the start-up tidying twice, the store's load of each kind, and a save of every preset
// loaded. Invariants: the second tidy changes nothing and notes nothing; a loaded preset is
// what read_preset_file makes of its file; each save succeeds (the store fits any name into a
// file name) and the file then reads back as what the save wrote (as_stored of the preset, its
// stamps in whole seconds).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/text/text.h"
#include "fuzz/fuzz_support.h"
#include "models/camera.h"
#include "models/film.h"
#include "models/lens.h"
#include "storage/preset_text.h"
#include "storage/storage.h"
#include "support/temp_home.h"

namespace {

namespace stdfs = std::filesystem;

// The tree below `folder` with each file's bytes, to compare two states of it.
std::vector<std::string> snapshot(const stdfs::path& folder) {
  std::vector<std::string> out;
  for (const auto& name : gl::fuzz::tree_of(folder)) {
    std::error_code ec;
    const stdfs::path path = folder / name;
    out.push_back(name + "\n" +
                  (stdfs::is_regular_file(path, ec) ? gl::fuzz::read_bytes(path) : ""));
  }
  return out;
}

template <class T>
std::string shown(const T& preset) {
  return gl::json::write_compact(gl::json::to_json(preset));
}

template <class T>
void check_kind(const gl::storage::Storage& store) {
  const std::vector<T> loaded = store.load<T>();
  for (const T& preset : loaded) {
    // The id is the path's text with invalid UTF-8 replaced: it names the file only when the
    // name was valid.
    const stdfs::path path(preset.id);
    auto text = gl::text::read_text_file(path);
    if (!text) continue;
    const T again = gl::storage::read_preset_file<T>(
        path, gl::text::to_utf8_lossy(path.filename().native()), *text);
    GL_FUZZ_CHECK(again == preset, shown(preset) + " / " + shown(again));
  }
  for (const T& preset : loaded) {
    auto saved = store.save(preset);
    GL_FUZZ_CHECK(saved.ok(), shown(preset) + ": " + (saved ? "" : saved.error()));
    T expected = gl::storage::as_stored(preset);
    expected.id = *saved;
    // The file keeps whole seconds (a stamp completed from the clock has more).
    expected.created = std::chrono::floor<std::chrono::seconds>(expected.created);
    expected.modified = std::chrono::floor<std::chrono::seconds>(expected.modified);
    const auto reread = store.load_one<T>(*saved);
    GL_FUZZ_CHECK(reread.has_value(), *saved);
    GL_FUZZ_CHECK(*reread == expected, shown(expected) + " / " + shown(*reread));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const stdfs::path app_data = home.app_data();
  const stdfs::path presets = app_data / "presets";
  const stdfs::path legacy = home.home() / "GrainLedger";
  stdfs::remove_all(app_data);
  stdfs::remove_all(legacy);
  stdfs::create_directories(presets);
  stdfs::create_directories(legacy);

  for (std::string_view part : gl::fuzz::split_parts(gl::fuzz::text_of(data, size))) {
    const auto end = part.find('\n');
    if (end == std::string_view::npos) continue;
    std::string name(part.substr(0, end));
    stdfs::path folder = presets;
    if (name.starts_with("legacy:")) {
      name.erase(0, 7);
      folder = legacy;
    }
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == ".." || name.size() > 255) continue;
    gl::fuzz::write_bytes(folder / name, part.substr(end + 1));
  }

  const gl::storage::Storage store(app_data);
  auto first = store.migrate_presets();
  if (first) {
    const auto tidied = snapshot(home.root());
    auto second = store.migrate_presets();
    GL_FUZZ_CHECK(second.ok(), second ? "" : second.error());
    GL_FUZZ_CHECK(second->empty(), second->front());
    GL_FUZZ_CHECK(snapshot(home.root()) == tidied, "the second tidy changed the folder");
  }
  check_kind<gl::models::CameraPreset>(store);
  check_kind<gl::models::FilmPreset>(store);
  check_kind<gl::models::LensPreset>(store);
  return 0;
}
