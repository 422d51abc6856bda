// Fuzz target for companion data files, read as the commands read them: the bytes written to a
// file, then load_gldata and validate_gldata on it, then the ExifTool arguments of each record.
// Invariants: the two readers agree (the same error, or the record count); a parse error
// names its place; no argument holds a NUL (the process boundary would cut it there) and the
// photo's path comes last.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/gldata/gldata.h"
#include "fuzz/fuzz_support.h"
#include "models/gldata.h"
#include "support/temp_home.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const std::string_view bytes = gl::fuzz::text_of(data, size);
  const std::filesystem::path file = home.root() / "roll.gldata";
  gl::fuzz::write_bytes(file, bytes);

  auto loaded = gl::gldata::load_gldata(file);
  auto counted = gl::gldata::validate_gldata(file.string());
  GL_FUZZ_CHECK(loaded.ok() == counted.ok(), loaded ? counted.error() : loaded.error());
  if (!loaded) {
    GL_FUZZ_CHECK(loaded.error() == counted.error(), loaded.error() + " / " + counted.error());
    constexpr std::string_view kParse = "Failed to parse .gldata file: ";
    if (loaded.error().starts_with(kParse)) {
      GL_FUZZ_CHECK(gl::fuzz::ends_with_position(loaded.error(), bytes), loaded.error());
    }
    return 0;
  }
  GL_FUZZ_CHECK(*counted == loaded->records.size(), std::to_string(*counted));

  const std::string photo = (home.root() / "scan 01.tif").string();
  for (const auto& record : loaded->records) {
    const auto args = gl::gldata::record_arguments(record, photo);
    GL_FUZZ_CHECK(!args.empty() && args.back() == photo, args.empty() ? "" : args.back());
    for (const auto& arg : args) {
      GL_FUZZ_CHECK(arg.find('\0') == std::string::npos, arg);
    }
  }
  return 0;
}
