// Fuzz target for the plain-text preset backup: any text read as a backup, the presets it
// gives written as a backup again and read back. Invariants: the second reading takes every
// preset the first gave and refuses none; written again (same clock, same stamp) it is the
// same text, so read -> write -> read is a fixed point; a refusal of the whole text is one of
// the reader's two messages.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/presets/plain_text_backup.h"
#include "core/text/time.h"
#include "fuzz/fuzz_support.h"

namespace {

gl::time::Timestamp fixed_moment() {
  using namespace std::chrono;
  return gl::time::Timestamp(sys_days(year(2026) / 3 / 1).time_since_epoch() + 9h + 4min + 5s);
}

std::string written(const gl::presets::ImportedPresets& presets) {
  return gl::presets::plain_text_backup(presets.cameras, presets.films, presets.lenses,
                                        fixed_moment());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool clock_set = [] {
    gl::time::set_clock_for_testing([] { return fixed_moment(); });
    return true;
  }();
  (void)clock_set;
  const std::string_view text = gl::fuzz::text_of(data, size);
  auto first = gl::presets::read_plain_text_backup(text);
  if (!first) {
    GL_FUZZ_CHECK(first.error().starts_with("Failed to read line: ") ||
                      first.error().starts_with("Not a plain-text preset backup: "),
                  first.error());
    return 0;
  }
  const std::string once = written(*first);
  auto second = gl::presets::read_plain_text_backup(once);
  GL_FUZZ_CHECK(second.ok(), once + "\n -> " + (second ? "" : second.error()));
  GL_FUZZ_CHECK(second->invalid.empty(), once + "\n -> " + second->invalid.front().reason);
  GL_FUZZ_CHECK(second->cameras.size() == first->cameras.size() &&
                    second->films.size() == first->films.size() &&
                    second->lenses.size() == first->lenses.size(),
                once);
  const std::string twice = written(*second);
  GL_FUZZ_CHECK(twice == once, once + "\n -- written again --\n" + twice);
  return 0;
}
