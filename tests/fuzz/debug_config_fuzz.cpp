// Fuzz target for the debug switch file: the input as "debug_config.json" in the temporary
// home's data folder → DebugLogger::create, then the switch turned the other way and read
// again. Invariants: logging is on only for a JSON object whose "enabled" is true; a switch
// stored reads back as stored; the stored file is an object with "enabled" a boolean.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "platform/debug_logger.h"
#include "support/temp_home.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  const std::string_view text = gl::fuzz::text_of(data, size);
  std::filesystem::create_directories(home.app_data());
  gl::fuzz::empty_folder(home.app_data());
  gl::fuzz::write_bytes(home.app_data() / "debug_config.json", text);

  auto logger = gl::debug::DebugLogger::create();
  GL_FUZZ_CHECK(logger.ok(), logger.ok() ? std::string() : logger.error());
  auto document = gl::json::parse(text);
  const bool says_on = document && document->is_object() && document->contains("enabled") &&
                       (*document)["enabled"].is_boolean() && (*document)["enabled"].get<bool>();
  if (logger->enabled()) GL_FUZZ_CHECK(says_on, "on for " + std::string(text.substr(0, 200)));

  const bool wanted = !logger->enabled();
  auto stored = logger->set_enabled(wanted);
  GL_FUZZ_CHECK(stored.ok(), stored.ok() ? std::string() : stored.error());
  const std::string bytes = gl::fuzz::read_bytes(logger->config_path());
  auto written = gl::json::parse(bytes);
  GL_FUZZ_CHECK(written && written->is_object() && written->contains("enabled") &&
                    (*written)["enabled"].is_boolean(),
                bytes);
  auto again = gl::debug::DebugLogger::create();
  GL_FUZZ_CHECK(again.ok() && again->enabled() == wanted, bytes);
  return 0;
}
