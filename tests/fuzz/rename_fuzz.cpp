// Fuzz target for the rename preview: the input's first part (parts split at "\n--\n") is the
// generate_rename_preview arguments as the page sends them (photoPaths, pattern,
// counterPadding, dateFormat, replaceDashes, dateValue, customDateValue); the next parts are
// ExifTool's -json output for each photo in turn, read by read_exiftool_json as the program
// reads it (a photo without a part has no metadata). File creation times come from a fixed
// clock. Invariants of a preview: one per photo, in order, for that photo; each new path in
// its photo's folder; each offered new name a last component a file system can hold (not
// empty, not "." or "..", no "/" or NUL, at most 255 bytes) — or the photo is refused.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/rename/rename.h"
#include "commands/rename/rename_commands.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kNameMax = 255;

template <class T>
T argument(const gl::json::Value& args, const char* key, T fallback) {
  if (!args.is_object() || !args.contains(key)) return fallback;
  auto value = gl::json::from_value<T>(args[key]);
  return value ? std::move(value).value() : fallback;
}

// The folder part of a photo path as the preview splits it: up to the last "/" before the last
// component, trailing slashes dropped.
std::string folder_of(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  std::string folder = path.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? "/" : folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = gl::fuzz::split_parts(gl::fuzz::text_of(data, size));
  auto args = gl::json::parse(parts[0]);
  if (!args) return 0;
  const auto photos = argument<std::vector<std::string>>(*args, "photoPaths", {});
  if (photos.size() > 64) return 0;
  const gl::rename::PatternOptions options{
      argument<std::vector<gl::rename::PatternItem>>(*args, "pattern", {}),
      argument<std::uint32_t>(*args, "counterPadding", 0),
      argument<std::string>(*args, "dateFormat", "YYYYMMDD"),
      argument<bool>(*args, "replaceDashes", false)};
  const gl::rename::DateChoice date{
      argument<std::string>(*args, "dateValue", "file"),
      argument<std::optional<std::string>>(*args, "customDateValue", std::nullopt)};

  std::size_t asked = 0;
  gl::rename::MetadataReader read =
      [&](const std::string&) -> gl::Result<gl::rename::PhotoMetadata> {
    ++asked;
    if (asked >= parts.size()) return gl::rename::PhotoMetadata{};
    return gl::rename::read_exiftool_json(parts[asked]);
  };
  gl::rename::PreviewEnvironment env;
  env.creation_time = [](const std::string&) {
    using namespace std::chrono;
    return gl::rename::CreationTime{
        gl::rename::CreationTime::Status::kOk, "",
        gl::time::Timestamp(sys_days(year(2024) / 5 / 17).time_since_epoch() + 14h + 3min)};
  };
  env.note = [](const std::string&) {};

  auto previews = gl::rename::generate_rename_preview(photos, options, date, read, env);
  if (!previews) {
    GL_FUZZ_CHECK(!previews.error().empty(), "an empty refusal");
    return 0;
  }
  GL_FUZZ_CHECK(previews->size() == photos.size(), std::to_string(previews->size()));
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const auto& preview = (*previews)[i];
    GL_FUZZ_CHECK(preview.old_path == photos[i], preview.old_path);
    const std::string& new_path = preview.new_path;
    const auto slash = new_path.rfind('/');
    const std::string name = slash == std::string::npos ? new_path : new_path.substr(slash + 1);
    GL_FUZZ_CHECK(!name.empty() && name != "." && name != "..", new_path);
    GL_FUZZ_CHECK(name.find('\0') == std::string::npos, new_path);
    GL_FUZZ_CHECK(name.size() <= kNameMax,
                  std::to_string(name.size()) + "-byte name offered for " + photos[i]);
    GL_FUZZ_CHECK(folder_of(new_path) == folder_of(photos[i]),
                  photos[i] + " -> " + new_path + " (another folder)");
  }
  return 0;
}
