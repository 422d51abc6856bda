// Every command that takes a path, given what no path argument should be: a path holding a NUL
// byte, a FIFO, an endless device, a folder where a file belongs. Each answers its own clear
// error within a second, and the files around it stay exactly as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_table.h"
#include "main/register_commands.h"
#include "support/dispatch_harness.h"
#include "support/test_files.h"

namespace gl {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// Every file under `root` with its size and modification time: what "touching nothing" means.
std::map<std::string, std::string> snapshot(const stdfs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::end(it); ++it) {
    struct stat info;
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    files[it->path().string()] =
        std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
        std::to_string(info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1000000000LL);
  }
  return files;
}

std::string fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    text = std::regex_replace(text, std::regex("\\{" + name + "\\}"), value);
  }
  return text;
}

class PathArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    register_all_commands(table_);
    stdfs::create_directories(dir_);
    testing::write_file(dir_ / "a.jpg", "keep me");
    testing::write_file(dir_ / "folder.jpg" / "inside.jpg", "an image inside the folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.jpg").c_str(), 0600), 0);
    stdfs::create_symlink("/dev/zero", dir_ / "zero.jpg");
    // The program's own folders and ExifTool's configuration exist before the snapshot, as
    // after the first command of a run.
    ASSERT_EQ(testing::call(table_, backend_.app, "load_film_presets"), "ok []");
    ASSERT_EQ(testing::call(table_, backend_.app, "clear_all_metadata", R"({"photoPaths":[]})"),
              R"(ok {"cleared":0,"failures":[]})");
  }

  // Runs one command on its own thread and waits a second for its answer: a command that
  // blocks (a FIFO opened for reading waits for a writer) shows as "no answer in a second".
  std::string call_briefly(const std::string& name, const std::string& args) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answer = promise->get_future();
    std::thread([this, promise, name, args] {
      promise->set_value(testing::call(table_, backend_.app, name, args));
    }).detach();
    if (answer.wait_for(1s) != std::future_status::ready) {
      ADD_FAILURE() << name << " gave no answer in a second";
      unblock();
      answer.wait();
    }
    return answer.get();
  }

  // Lets a reader stuck on the FIFO go on, so that a failing test still ends.
  void unblock() {
    std::ofstream writer(dir_ / "fifo.jpg");
    writer << "x";
  }

  testing::Backend backend_;
  CommandTable table_;
  stdfs::path dir_ = backend_.home.home() / "photos";
};

struct Case {
  const char* command;
  const char* key;   // the argument holding {p}
  const char* args;  // JSON with {p} where the path goes, {dir} for the photo folder
};

// Each path argument of each command once.
const Case kNulCases[] = {
    {"copy_file", "source", R"({"source":"{p}","destination":"{dir}/b.jpg"})"},
    {"copy_file", "destination", R"({"source":"{dir}/a.jpg","destination":"{p}"})"},
    {"delete_file", "path", R"({"path":"{p}"})"},
    {"file_exists", "path", R"({"path":"{p}"})"},
    {"open_folder", "path", R"({"path":"{p}"})"},
    {"get_file_stats", "path", R"({"path":"{p}"})"},
    {"load_image_path", "path", R"({"path":"{p}"})"},
    {"write_metadata", "photoPaths", R"({"photoPaths":["{p}"],"metadata":{}})"},
    {"clear_all_metadata", "photoPaths", R"({"photoPaths":["{dir}/a.jpg","{p}"]})"},
    {"clear_grainledger_metadata", "photoPaths", R"({"photoPaths":["{p}"]})"},
    {"get_preview", "path", R"({"path":"{p}","targetPx":800})"},
    {"generate_previews", "paths", R"({"paths":["{p}"],"targetPx":800,"session":"s"})"},
    {"convert_to_dng", "inputPath", R"({"inputPath":"{p}","outputPath":"{dir}/a.dng"})"},
    {"convert_to_dng", "outputPath", R"({"inputPath":"{dir}/a.jpg","outputPath":"{p}"})"},
    {"convert_multiple_to_dng", "inputPaths", R"({"inputPaths":["{p}"],"outputDir":"{dir}"})"},
    {"convert_multiple_to_dng", "outputDir", R"({"inputPaths":[],"outputDir":"{p}"})"},
    {"validate_gldata", "gldataPath", R"({"gldataPath":"{p}"})"},
    {"import_gldata", "gldataPath", R"({"gldataPath":"{p}","photoPaths":[]})"},
    {"import_gldata", "photoPaths", R"({"gldataPath":"{dir}/a.jpg","photoPaths":["{p}"]})"},
    {"extract_photo_metadata", "photoPaths", R"({"photoPaths":["{p}"]})"},
    {"generate_rename_preview", "photoPaths",
     R"({"photoPaths":["{p}"],"pattern":[],"counterPadding":1,"dateFormat":"%Y",)"
     R"("replaceDashes":false,"dateValue":"today"})"},
    {"apply_file_rename", "renamePairs", R"({"renamePairs":[{"old":"{p}","new":"{dir}/b.jpg"}]})"},
    {"export_all_presets", "path", R"({"path":"{p}"})"},
    {"import_presets", "path", R"({"path":"{p}"})"},
    {"export_backup", "path",
     R"({"path":"{p}","options":{"kind":"full","include_cameras":true,"include_films":true,)"
     R"("include_lenses":true,"include_config":true}})"},
    {"preview_backup", "path", R"({"path":"{p}"})"},
    {"import_backup", "path", R"({"path":"{p}"})"},
    {"import_backup_with_decisions", "path", R"({"path":"{p}","decisions":[]})"},
    {"delete_camera_preset", "id", R"({"id":"{p}"})"},
    {"delete_film_preset", "id", R"({"id":"{p}"})"},
    {"delete_lens_preset", "id", R"({"id":"{p}"})"},
    {"download_update", "filename",
     R"({"url":"http://127.0.0.1:9/x.deb","filename":"{p}","sha256":null})"},
    {"open_update_file", "path", R"({"path":"{p}"})"},
    {"reveal_update_file", "path", R"({"path":"{p}"})"},
};

TEST_F(PathArguments, ANulByteIsRefusedBeforeAnythingIsTouched) {
  // The system calls would read "…/a.jpg" and stop at the NUL: the file that must stay.
  const std::string nul = dir_.string() + "/a.jpg\\u0000.keep";
  const auto before = snapshot(backend_.home.home());
  for (const Case& c : kNulCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.key);
    const std::string args = fill(c.args, {{"p", nul}, {"dir", dir_.string()}});
    EXPECT_EQ(call_briefly(c.command, args), std::string("error invalid args `") + c.key +
                                                 "` for command `" + c.command +
                                                 "`: file name contained an unexpected NUL byte");
  }
  EXPECT_EQ(snapshot(backend_.home.home()), before);
  EXPECT_EQ(testing::read_file(dir_ / "a.jpg"), "keep me");
}

TEST_F(PathArguments, EveryPathArgumentOfTheTableIsInTheNulCases) {
  // A command added later with a path key is caught here until it is declared a path.
  const std::set<std::string> path_keys = {"path",       "paths",      "source",      "destination",
                                           "photoPaths", "inputPath",  "outputPath",  "inputPaths",
                                           "outputDir",  "gldataPath", "renamePairs", "filename"};
  std::set<std::pair<std::string, std::string>> covered;
  for (const Case& c : kNulCases) covered.insert({c.command, c.key});
  for (const std::string& name : table_.names()) {
    for (const std::string& key : table_.find(name)->keys) {
      if (path_keys.count(key)) {
        EXPECT_TRUE(covered.count({name, key})) << name << " " << key;
      }
    }
  }
}

struct Refusal {
  const char* command;
  const char* args;      // {p}: the thing that is not a regular file; {dir}: the photo folder
  const char* expected;  // {p} and {dir} as in args
};

// What reading commands answer for a FIFO, an endless device behind a link, and a folder.
const Refusal kRefusals[] = {
    {"preview_backup", R"({"path":"{p}"})", "error Failed to open backup file: {why}"},
    {"import_backup", R"({"path":"{p}"})", "error Failed to open backup file: {why}"},
    {"import_backup_with_decisions", R"({"path":"{p}","decisions":[]})",
     "error Failed to open backup file: {why}"},
    {"import_presets", R"({"path":"{p}"})", "error Failed to read line: {why}"},
    {"copy_file", R"({"source":"{p}","destination":"{dir}/copy.jpg"})",
     "error Failed to copy file: {why}"},
    {"copy_file", R"({"source":"{dir}/a.jpg","destination":"{p}"})",
     "error Failed to copy file: {why}"},
    {"get_preview", R"({"path":"{p}","targetPx":800})",
     "error image: Failed to open image: {named}"},
    {"convert_to_dng", R"({"inputPath":"{p}","outputPath":"{dir}/out.dng"})",
     "error DNG conversion failed: {why}"},
    {"validate_gldata", R"({"gldataPath":"{p}"})", "error Failed to read .gldata file: {why}"},
    // The tag writer names the photo as it resolved it, links followed.
    {"write_metadata", R"({"photoPaths":["{p}"],"metadata":{}})",
     "error Not a regular file: {resolved}"},
    // The full erase goes on past it and answers why, naming the file as it resolved it.
    {"clear_all_metadata", R"({"photoPaths":["{p}"]})",
     R"(ok {"cleared":0,"failures":[{"photo":"{p}","reason":"Not a regular file: {resolved}"}]})"},
    {"clear_grainledger_metadata", R"({"photoPaths":["{p}"]})", "ok 0"},
    {"export_all_presets", R"({"path":"{p}"})", "error Failed to write backup file: {why}"},
};

TEST_F(PathArguments, WhatIsNotARegularFileIsRefusedWithinASecond) {
  struct Kind {
    const char* name;
    std::string path;
    std::string why;
    std::string resolved;
    std::string named;  // the reason with the photo's path, as the preview's step says it
  };
  const std::string d = dir_.string();
  const Kind kinds[] = {
      {"FIFO", d + "/fifo.jpg", "Not a regular file: " + d + "/fifo.jpg", d + "/fifo.jpg",
       "Not a regular file: " + d + "/fifo.jpg"},
      {"link to /dev/zero", d + "/zero.jpg", "Not a regular file: " + d + "/zero.jpg", "/dev/zero",
       "Not a regular file: " + d + "/zero.jpg"},
      {"folder", d + "/folder.jpg", "Is a directory (os error 21)", d + "/folder.jpg",
       d + "/folder.jpg: Is a directory (os error 21)"},
  };
  const auto before = snapshot(backend_.home.home());
  for (const Kind& kind : kinds) {
    for (const Refusal& c : kRefusals) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.command + " " + c.args);
      const std::map<std::string, std::string> values = {{"p", kind.path},
                                                         {"dir", d},
                                                         {"why", kind.why},
                                                         {"resolved", kind.resolved},
                                                         {"named", kind.named}};
      EXPECT_EQ(call_briefly(c.command, fill(c.args, values)), fill(c.expected, values));
    }
  }
  EXPECT_EQ(snapshot(backend_.home.home()), before);
  EXPECT_TRUE(stdfs::is_character_file("/dev/zero"));
}

}  // namespace
}  // namespace gl
