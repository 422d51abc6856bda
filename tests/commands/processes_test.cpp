// Several grainledger-cli processes over one app folder at once, as a second window or a
// script beside the window would be: usage records and preset saves all kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/temp_home.h"
#include "support/test_files.h"

// Starts six command-line processes on one temporary home, feeds each 90 commands through a pipe,
// and checks that no write of one is lost to another. BatchChild owns a process from start to end:
// construct it, feed it once, then read its answers. The children get this process's environment
// through environ. After they end, the test compares the answers with the preset files and
// usage.json.
extern char** environ;

namespace gl {
namespace {

const std::string kCli = std::string(GL_BINARY_DIR) + "/grainledger-cli";

// One `grainledger-cli batch` whose standard input is a pipe: every child is started first
// and fed afterwards, so that their work overlaps.
class BatchChild {
 public:
  // On failure pid_ stays or becomes -1, which started reports; no exception is thrown.
  explicit BatchChild(const std::filesystem::path& out) : out_(out) {
    int pipe_fds[2];
    // Close-on-exec keeps later children from inheriting this pipe's write end. With a copy open
    // elsewhere, this child would not see the end of its input.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipe_fds[0], 0);
    // Answers go to a file, not a pipe, so a child cannot stall on output nobody is reading yet.
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = kCli, batch = "batch";
    char* argv[] = {program.data(), batch.data(), nullptr};
    if (posix_spawn(&pid_, kCli.c_str(), &files, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    ::close(pipe_fds[0]);
    input_ = pipe_fds[1];
  }
  ~BatchChild() {
    // Closed before waiting: a child still reading its input would otherwise never end, and
    // neither would the wait.
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) wait();
  }

  bool started() const { return pid_ > 0; }
  void feed(const std::string& lines) {
    // A write to a pipe may take only part of the data, so the rest is sent again until none is
    // left. Closing afterwards tells the child that no more comes, so feed works only once.
    for (std::string_view rest = lines; !rest.empty();) {
      const ssize_t wrote = ::write(input_, rest.data(), rest.size());
      if (wrote <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(input_);
    input_ = -1;
  }
  /// The answer lines, once the child has ended.
  std::vector<json::Value> answers() {
    // The file is complete only once the child has ended.
    wait();
    std::vector<json::Value> out;
    std::ifstream file(out_);
    for (std::string line; std::getline(file, line);) out.push_back(json::parse(line).value());
    return out;
  }

 private:
  // Clearing pid_ makes a second call harmless: answers waits first, and the destructor then has
  // nothing to wait for.
  void wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path out_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// args is put in unquoted, so it must already be valid JSON.
std::string line(const std::string& cmd, const std::string& args) {
  return R"({"cmd":")" + cmd + R"(","args":)" + args + "}\n";
}

TEST(Processes, UsageRecordsAndPresetSavesOfSeveralProcessesAreAllKept) {
  testing::TempHome home;
  constexpr int kProcesses = 6;
  constexpr int kRounds = 30;
  std::vector<std::unique_ptr<BatchChild>> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(
        std::make_unique<BatchChild>(home.root() / ("out" + std::to_string(p) + ".txt")));
    ASSERT_TRUE(children.back()->started());
  }
  for (int p = 0; p < kProcesses; ++p) {
    std::string lines;
    for (int r = 0; r < kRounds; ++r) {
      // Unique to a process and round, such as "p2-r7", so a lost record can be traced to its
      // writer.
      const std::string key = "p" + std::to_string(p) + "-r" + std::to_string(r);
      lines += line("record_preset_usage", R"({"record":{"camera_key":")" + key +
                                               R"(","lens_keys":["l)" + key + R"("]}})");
      // Every process saves new presets of one name: each save needs its own file.
      lines += line("save_film_preset",
                    R"({"preset":{"id":"film_)" + key +
                        R"(","name":"Portra 400","manufacturer":"Kodak","film_name":"Portra",)"
                        R"("iso":"400","format":"35mm","created":"2001-01-01T00:00:00Z",)"
                        R"("modified":"2001-01-01T00:00:00Z"}})");
      lines += line("set_preset_pinned", R"({"kind":"film","key":")" + key + R"(","pinned":true})");
    }
    children[p]->feed(lines);
  }

  std::set<std::string> ids;
  int saves = 0;
  for (auto& child : children) {
    for (const json::Value& answer : child->answers()) {
      ASSERT_TRUE(answer.contains("ok")) << answer.dump();
      const std::string cmd = answer["cmd"];
      if (cmd == "save_film_preset") {
        ++saves;
        ids.insert(answer["ok"]["id"].get<std::string>());
      }
    }
  }
  EXPECT_EQ(saves, kProcesses * kRounds);
  // The set drops repeats, so it is smaller than the 180 saves if two processes were given one id.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(saves)) << "an id was handed out twice";
  std::size_t film_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home.app_data() / "presets")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("film_")) ++film_files;
    EXPECT_FALSE(name.starts_with(".")) << "a temporary file stayed: " << name;
  }
  EXPECT_EQ(film_files, ids.size());
  // The id is the path of the saved file, so it can be looked up directly.
  for (const std::string& id : ids) EXPECT_TRUE(std::filesystem::exists(id)) << id;

  auto usage = json::parse(testing::read_file(home.app_data() / "usage.json"));
  ASSERT_TRUE(usage) << usage.error();
  const json::Value& cameras = (*usage)["usage"]["camera"];
  const json::Value& film_pins = (*usage)["pinned"]["film"];
  for (int p = 0; p < kProcesses; ++p) {
    for (int r = 0; r < kRounds; ++r) {
      const std::string key = "p" + std::to_string(p) + "-r" + std::to_string(r);
      // Had one process written back an older copy of the file, another's keys would be missing
      // here. A count of 1 also rules out a record applied twice.
      EXPECT_TRUE(cameras.contains(key) && cameras[key]["count"] == 1) << key;
      EXPECT_TRUE((*usage)["camera_lens"].contains(key)) << key;
      EXPECT_NE(std::find(film_pins.begin(), film_pins.end(), key), film_pins.end()) << key;
    }
  }
  EXPECT_EQ(cameras.size(), static_cast<std::size_t>(kProcesses * kRounds));
}

}  // namespace
}  // namespace gl
