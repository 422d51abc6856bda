// Fuzz target for the update preferences file: the input as "update_prefs.json" → read_prefs,
// then write_prefs of what was read and read_prefs again. Invariants: a text that is not a JSON
// object reads as the defaults; what was read is written and reads back the same (a fixed
// point), and the written file is an object of the five keys.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/updates/update_prefs.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "support/temp_home.h"

namespace {

std::string describe(const gl::updates::UpdatePrefs& prefs) {
  auto text = [](const std::optional<std::string>& value) {
    return value ? gl::json::write_compact(gl::json::Value(*value)) : std::string("none");
  };
  return "channel " + gl::json::write_compact(gl::json::Value(prefs.channel)) + ", skipped " +
         text(prefs.skipped_version) + ", checked " + text(prefs.last_checked) + ", available " +
         text(prefs.last_available_version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const std::filesystem::path path = gl::updates::prefs_path(home.app_data());
  std::filesystem::create_directories(path.parent_path());
  const std::string_view text = gl::fuzz::text_of(data, size);
  gl::fuzz::write_bytes(path, text);

  const gl::updates::UpdatePrefs read = gl::updates::read_prefs(path);
  auto document = gl::json::parse(text);
  if (!document || !document->is_object()) {
    GL_FUZZ_CHECK(describe(read) == describe(gl::updates::UpdatePrefs{}),
                  "not an object, read as " + describe(read));
  }
  auto written = gl::updates::write_prefs(path, read);
  GL_FUZZ_CHECK(written.ok(), written.ok() ? std::string() : written.error());
  const std::string bytes = gl::fuzz::read_bytes(path);
  auto stored = gl::json::parse(bytes);
  GL_FUZZ_CHECK(stored && stored->is_object() && stored->size() == 5, bytes);
  const gl::updates::UpdatePrefs again = gl::updates::read_prefs(path);
  GL_FUZZ_CHECK(describe(again) == describe(read), describe(read) + " -> " + describe(again));
  return 0;
}
