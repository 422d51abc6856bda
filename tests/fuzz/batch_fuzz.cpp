// Fuzz target for `grainledger-cli batch`: the input as its standard input, over a temporary
// home. A line that names a command runs it, so a well-formed call is kept only for commands
// that read or write nothing but the program's own files in that home (the list below); the
// line reader and the refusals see every other line as it is. Invariants: one answer line per
// line that is not blank, each a JSON object with "cmd" and one of "ok" or "error"; the exit
// status is 1 exactly when a line was refused, as its answer says.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"
#include "support/temp_home.h"

namespace {

constexpr std::string_view kHarmless[] = {
    "get_app_version",    "get_update_prefs",    "is_debug_enabled",    "get_usage_store",
    "load_custom_config", "save_custom_config",  "load_camera_presets", "load_lens_presets",
    "load_film_presets",  "record_preset_usage", "clear_preset_usage",  "set_preset_pinned",
    "debug_log_info",     "no_such_command",
};

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Whether the batch would run a command off the list for `line` (its line feed taken off).
bool runs_other_command(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto parsed = gl::json::parse(line);
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") ||
      !(*parsed)["cmd"].is_string()) {
    return false;
  }
  const std::string name = (*parsed)["cmd"].get<std::string>();
  for (std::string_view harmless : kHarmless) {
    if (name == harmless) return false;
  }
  return true;
}

// Runs the batch over `input`; its standard output.
std::string run_batch(const std::string& input, int& status, const std::filesystem::path& out) {
  std::istringstream in(input);
  std::streambuf* saved_in = std::cin.rdbuf(in.rdbuf());
  std::fflush(stdout);
  const int saved_out = ::dup(STDOUT_FILENO);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  status = gl::cli::run_batch({});
  std::fflush(stdout);
  ::dup2(saved_out, STDOUT_FILENO);
  ::close(saved_out);
  std::cin.rdbuf(saved_in);
  return gl::fuzz::read_bytes(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::testing::TempHome home;
  std::string_view text = gl::fuzz::text_of(data, size);
  std::string input;
  std::size_t expected = 0;
  bool any_refused = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (runs_other_command(line)) continue;
    input.append(line).push_back('\n');
    if (is_blank(line)) continue;
    ++expected;
    std::string_view call = line;
    if (!call.empty() && call.back() == '\r') call.remove_suffix(1);
    auto parsed = gl::json::parse(call);
    any_refused |= !parsed || !parsed->is_object() || !parsed->contains("cmd") ||
                   !(*parsed)["cmd"].is_string() ||
                   (parsed->contains("args") && !(*parsed)["args"].is_null() &&
                    !(*parsed)["args"].is_object()) ||
                   (parsed->contains("wait") && !(*parsed)["wait"].is_null() &&
                    !(*parsed)["wait"].is_boolean());
  }

  int status = -1;
  const std::string output = run_batch(input, status, home.root() / "batch.out");
  std::size_t answers = 0;
  std::string_view rest = output;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    GL_FUZZ_CHECK(end != std::string_view::npos, "an answer without its line feed");
    const std::string line(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    ++answers;
    auto answer = gl::json::parse(line);
    GL_FUZZ_CHECK(answer && answer->is_object() && answer->contains("cmd") &&
                      (answer->contains("ok") != answer->contains("error")) && answer->size() == 2,
                  line);
  }
  GL_FUZZ_CHECK(answers == expected,
                std::to_string(answers) + " answers to " + std::to_string(expected) + " lines");
  GL_FUZZ_CHECK(status == (any_refused ? 1 : 0), "exit status " + std::to_string(status));
  return 0;
}
