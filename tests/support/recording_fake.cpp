// Recording fakes: the script that logs each run, and the log's reader.
#include "support/recording_fake.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/temp_home.h"

namespace gl::testing {
namespace {

std::string single_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

RecordingFake::RecordingFake(const std::filesystem::path& folder, const std::string& name,
                             const std::string& then)
    : folder_(folder), log_(folder / (name + ".runs")) {
  // A run is logged as NUL-terminated fields: the argument count, the working directory,
  // the standard input, then each argument. One printf makes one write, so runs at the same
  // time don't mix and a reader never sees half a run as a whole one.
  path_ = write_script(folder, name,
                       "input=$(/usr/bin/readlink /proc/$$/fd/0 2>/dev/null)\n"
                       "printf '%s\\0' \"$#\" \"$(pwd)\" \"$input\" \"$@\" >> " +
                           single_quoted(log_.string()) +
                           "\nlast=\nfor a in \"$@\"; do last=$a; done\n"
                           "if [ \"$last\" = - ] || [ \"$last\" = /dev/stdin ] || { [ -L \"$last\" "
                           "] && [ \"$(/usr/bin/readlink "
                           "\"$last\")\" = /dev/stdin ]; }; then last=$input; fi\n" +
                           then);
}

std::vector<RecordedRun> RecordingFake::runs() const {
  std::ifstream in(log_, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;  // a run still being written
    fields.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::vector<RecordedRun> out;
  for (std::size_t i = 0; i + 2 < fields.size();) {
    const std::size_t count = std::stoul(fields[i]);
    if (i + 3 + count > fields.size()) break;
    RecordedRun run{fields[i + 1], {}, fields[i + 2]};
    run.args.assign(fields.begin() + static_cast<std::ptrdiff_t>(i + 3),
                    fields.begin() + static_cast<std::ptrdiff_t>(i + 3 + count));
    out.push_back(std::move(run));
    i += 3 + count;
  }
  return out;
}

std::vector<RecordedRun> RecordingFake::wait_for_runs(std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto found = runs();
  while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    found = runs();
  }
  return found;
}

void RecordingFake::clear() const {
  std::error_code ignored;
  std::filesystem::remove(log_, ignored);
}

}  // namespace gl::testing
