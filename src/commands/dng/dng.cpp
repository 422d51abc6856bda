// The conversion commands: folders, the output file, the answers and the log lines around the
// camera-raw converter.
#include "commands/dng/dng.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "commands/dng/raw_to_dng.h"
#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"
#include "core/safe_write/pending_journal.h"
#include "core/safe_write/temporary_file.h"
#include "core/safe_write/write_target.h"
#include "platform/debug_logger.h"
#include "platform/folders.h"
#include "platform/pending_journal_dir.h"

namespace gl::dng {
namespace {

namespace stdfs = std::filesystem;

using enum debug::LogLevel;
constexpr const char* kCreateFolderFailed = "Failed to create output directory: ";
constexpr const char* kCreateFileFailed = "Failed to create output file: ";
constexpr const char* kOutputIsInput = "Output path is the input file: ";
constexpr const char* kConversionFailed = "DNG conversion failed: ";
constexpr const char* kInvalidName = "Invalid input filename: ";
constexpr const char* kEmptyInput = "File is empty: ";
constexpr const char* kDngExtension = ".dng";
constexpr const char* kStagedFolder = "staged";

void log(SharedLogger& logger, debug::LogLevel level, const std::string& message) {
  if (auto guard = logger.try_lock_quietly()) (*guard)->log_with_level(level, message);
}

// Creating the output with O_TRUNC would empty the input when both name one file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         fs::same_file(first, second);
}

// The last component's stem as a path library that ignores trailing "/" and "." sees it;
// nothing for a path ending in ".." or naming no component.
std::optional<std::string> file_stem(const std::string& path) {
  stdfs::path p(path);
  while (!p.empty() && (p.filename().empty() || p.filename() == ".") && p != p.root_path()) {
    p = p.parent_path();
  }
  const stdfs::path name = p.filename();
  if (name.empty() || name == ".." || name == ".") return std::nullopt;
  return name.stem().string();
}

// A regular file with something in it. Errors: the OS text (a missing input, a folder),
// "Not a regular file: {path}", "File is empty: {path}".
Result<void> check_input(const std::string& input) {
  auto opened = fs::open_regular(input);
  if (!opened) return opened.failure();
  struct stat info;
  const bool empty = ::fstat(opened->get(), &info) == 0 && info.st_size == 0;
  if (empty) return fail(kEmptyInput + input);
  return ok();
}

// Where a conversion goes while the file at its output is kept: a fresh name of the program's
// own in a folder of its data folder that nothing else tidies by process id; none when there is
// no data folder, and it goes beside the output's file.
std::optional<stdfs::path> staged_in_data_folder(const stdfs::path& output_file) {
  auto folder = platform::app_data_dir();
  if (!folder || !fs::create_dir_all(*folder / kStagedFolder)) return std::nullopt;
  return fs::temporary_beside(*folder / kStagedFolder / output_file.filename());
}

// A staged file this process made, and the journal entry that keeps a start from taking it.
struct StagedEntry {
  stdfs::path path;
  fs::PendingEntry entry;
};

std::mutex staged_mutex;

// The entries of the staged files handed out, held as long as this process runs, since its
// caller may still make a photo from one: a start (of this program or a second copy of it)
// leaves the file alone while the entry's lock is held, whatever pid its maker has, and
// removes it once the lock is gone with the process. Never destroyed, so that an exit leaves
// the entries for the next start instead of removing them.
std::vector<StagedEntry>& staged_entries() {
  static auto* entries = new std::vector<StagedEntry>;
  return *entries;
}

void hold_while_running(stdfs::path staged, fs::PendingEntry entry) {
  std::lock_guard lock(staged_mutex);
  auto& entries = staged_entries();
  // Those the caller has removed are done with.
  std::erase_if(entries, [](const StagedEntry& held) {
    struct stat info;
    return ::lstat(held.path.c_str(), &info) != 0 && errno == ENOENT;
  });
  entries.push_back({std::move(staged), std::move(entry)});
}

// Converts `input` into a staged file, created exclusively (never through a link), journalled
// (held while this process runs) and removed again when the conversion fails; one beside the
// output's file goes through `folder`, the descriptor of the folder that was judged. Errors:
// "Failed to create output file: {}", the converter's text.
Result<stdfs::path> stage(const std::string& input, const std::string& output,
                          const stdfs::path& output_file, int folder, SharedLogger& logger) {
  const auto in_data_folder = staged_in_data_folder(output_file);
  const stdfs::path staged = in_data_folder ? *in_data_folder : fs::temporary_beside(output_file);
  const int at = in_data_folder ? AT_FDCWD : folder;
  const stdfs::path name = in_data_folder ? staged : staged.filename();
  fs::PendingEntry entry(platform::pending_journal_dir(), staged, fs::PendingEntry::Kind::kFile);
  fs::UniqueFd fd(
      ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return fail(kCreateFileFailed + last_os_error_text());
  entry.record_identity(fd.get());
  log(logger, kInfo, "Converting " + input + " to DNG with LibRaw, keeping " + output);
  auto converted = write_dng_from_raw(input, fd.get(), output);
  if (const int error = fd.close(); error != 0 && converted && error != EINTR) {
    converted = fail(fs::write_error_text(error, output));
  }
  if (!converted) {
    ::unlinkat(at, name.c_str(), 0);
    return converted.failure();
  }
  hold_while_running(staged, std::move(entry));
  return staged;
}

}  // namespace

Result<std::string> convert_to_dng_impl(const std::string& input, const std::string& output,
                                        SharedLogger& logger, Existing existing) {
  if (fs::ends_with_separator(output)) return fail(kCreateFileFailed + os_error_text(EISDIR));
  const stdfs::path parent = stdfs::path(output).parent_path();
  if (!parent.empty()) {
    // Made one at a time inside the folder walked so far, every link on the way judged: a
    // link refused is the output file's, as it is for the file's own path.
    if (auto made = fs::make_folders(parent); !made) {
      return fail((made.failure().link ? kCreateFileFailed : kCreateFolderFailed) + made.error());
    }
  }
  // A conversion refused before it starts is a failed conversion all the same, in the log too.
  const auto refuse = [&](const std::string& reason) -> Result<std::string> {
    std::string text = kConversionFailed + reason;
    log(logger, kError, text);
    return fail(std::move(text));
  };
  if (same_file(input, output)) return refuse(kOutputIsInput + output);
  // The input is checked before anything is written: a FIFO would block the decoder forever,
  // and an empty file or a folder has a plainer reason than the decoder's "Input/output error".
  if (auto checked = check_input(input); !checked) return refuse(checked.error());
  auto held = fs::write_target(output);
  if (!held) return fail(kCreateFileFailed + held.error());
  // Its folder was there just before: gone again since, it is not written through its path.
  if (!held->folder) return fail(kCreateFileFailed + os_error_text(ENOENT));
  const fs::WriteTarget& target = held->target;
  if (target.exists && existing == Existing::kKeep) {
    auto staged = stage(input, output, target.path, held->folder.get(), logger);
    if (!staged) return refuse(staged.error());
    log(logger, kInfo, "Successfully converted " + input + " to " + staged->string());
    return staged->string();
  }
  Result<void> converted = ok();
  {
    // Written beside the file the output names (through a link, never a dangling one) and
    // renamed over it when whole, so that a failed conversion leaves an earlier file there as
    // it was and no partial one; made, renamed and removed in the folder the walk judged,
    // never again by its path, which someone sharing a folder on the way could since have
    // turned into a link elsewhere.
    fs::TemporaryFile temporary(target.path, platform::pending_journal_dir());
    if (auto created = temporary.create(0666, held->folder.get()); !created) {
      return fail(kCreateFileFailed + created.error());
    }
    log(logger, kInfo, "Converting " + input + " to DNG with LibRaw");
    converted = write_dng_from_raw(input, temporary.fd(), output);
    if (converted) converted = temporary.commit();
  }
  if (!converted) return refuse(converted.error());
  log(logger, kInfo, "Successfully converted " + input + " to " + output);
  return output;
}

Result<std::vector<std::string>> convert_multiple_to_dng_impl(
    const std::vector<std::string>& inputs, const std::string& output_dir, SharedLogger& logger) {
  // A link refused on the way is each file's failure, as it is for the files' own paths.
  if (auto made = fs::make_folders(output_dir); !made && !made.failure().link) {
    return fail(kCreateFolderFailed + made.error());
  }
  const std::string n = std::to_string(inputs.size());
  log(logger, kInfo, "Converting " + n + " files to DNG in " + output_dir);
  std::vector<std::string> outputs;
  std::size_t errors = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    auto stem = file_stem(input);
    if (!stem) return fail(kInvalidName + input);
    const std::string output = (stdfs::path(output_dir) / (*stem + kDngExtension)).string();
    log(logger, kInfo, "Converting file " + std::to_string(i + 1) + " of " + n + ": " + input);
    auto converted = convert_to_dng_impl(input, output, logger);
    if (converted) {
      outputs.push_back(std::move(converted).value());
    } else {
      ++errors;
      log(logger, kError, "Failed to convert " + input + ": " + converted.error());
    }
  }
  if (errors) {
    log(logger, kError,
        "Conversion completed with " + std::to_string(errors) + " errors out of " + n + " files");
  }
  log(logger, kInfo,
      "Successfully converted " + std::to_string(outputs.size()) + " of " + n + " files to DNG");
  return outputs;
}

void register_dng_commands(CommandTable& table) {
  table.add("convert_to_dng", Mode::kAsync, kLogger,
            std::make_tuple(path_arg("inputPath"), path_arg("outputPath"),
                            arg<std::optional<bool>>("keepExisting")),
            [](App& app, std::string input, std::string output,
               std::optional<bool> keep) -> Result<std::string> {
              log(app.logger(), kInfo, "Converting " + input + " to DNG: " + output);
              return convert_to_dng_impl(
                  input, output, app.logger(),
                  keep.value_or(false) ? Existing::kKeep : Existing::kReplace);
            });
  table.add(
      "convert_multiple_to_dng", Mode::kAsync, kLogger,
      std::make_tuple(path_arg<std::vector<std::string>>("inputPaths"), path_arg("outputDir")),
      [](App& app, std::vector<std::string> inputs, std::string output_dir) {
        return convert_multiple_to_dng_impl(inputs, output_dir, app.logger());
      });
}

}  // namespace gl::dng
