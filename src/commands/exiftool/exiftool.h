// ExifTool for every photo operation: finding (or installing) the program, the one runner that
// knows its exit codes and message lines, the version read and the three locator commands.
//
//   auto program = gl::exiftool::find(gl::exiftool::places_of(app));  // once per command call
//   if (!program) return gl::fail(gl::exiftool::not_found_text(program.error()));
//   auto run = gl::exiftool::run(*program, {"-j", "-G1", path_arg});
//   if (!run) ...start failure (OS text)...; if (!run->ok()) ...run->stderr_text()...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "commands/exiftool/stdin_alias.h"
#include "core/process/process.h"
#include "core/result.h"
#include "core/safe_write/temporary_file.h"
#include "core/safe_write/write_target.h"

namespace gl::exiftool {

// ---- locating -----------------------------------------------------------------------------

/// Where the locator looks. Taken from the App in the program; tests give their own folders.
struct Places {
  std::filesystem::path resource_dir;     // empty: the shell names none
  std::filesystem::path bundle_data_dir;  // empty: no per-user data folder
};

/// The places of the running program: App::resource_dir() and App::bundle_data_dir().
Places places_of(const App& app);

/// resource_dir / "bin" / "exiftool-macos": a copy shipped with the program.
std::filesystem::path packaged_copy(const Places& places);
/// bundle_data_dir / "bin": where the bootstrap installs ExifTool.
std::filesystem::path install_dir(const Places& places);
/// install_dir / "exiftool": the installed script.
std::filesystem::path installed_script(const Places& places);

/// The one locator. Finds ExifTool, in this order: the packaged copy (made 0755, failure
/// ignored); an `exiftool` along PATH; a script left by an earlier install that answers "-ver";
/// a fresh install from the release archive (the bootstrap; serialised between threads and
/// processes, and the waiting one looks again before downloading). The only thing kept in
/// memory is which installed script answered "-ver" and how its file was then: it is run
/// again only once that file has changed.
/// Errors: "no resource dir", "no app data dir", "no download_url", "exiftool script not
/// found", "bootstrapped ExifTool failed to run", the integrity and address texts of the
/// bootstrap, or the OS/HTTP text of the failure that stopped it.
Result<std::filesystem::path> find(const Places& places);

/// "ExifTool not found: {reason}": a failure of find() as the commands that go on to run
/// ExifTool answer it (the locator commands and the erasing commands answer the bare text).
std::string not_found_text(const std::string& reason);

/// The path as the page and the messages show it: UTF-8, invalid bytes as U+FFFD.
std::string path_text(const std::filesystem::path& path);

// ---- running ------------------------------------------------------------------------------

/// What one ExifTool run left: its status and both output streams as captured bytes.
struct RunOutput {
  std::optional<int> exit_code;  // set when the child exited
  std::optional<int> signal;     // set when a signal ended it
  std::string stdout_bytes;
  std::string stderr_bytes;

  /// Exit status 0: ExifTool did what it was asked (it may still have printed warnings).
  bool ok() const { return exit_code && *exit_code == 0; }
  /// Standard output / error decoded as UTF-8, invalid sequences as U+FFFD, else unchanged.
  std::string stdout_text() const;
  std::string stderr_text() const;
  /// The lines of standard error that begin "Warning: ", without that prefix.
  std::vector<std::string> warnings() const;
};

/// What a run that did not end with status 0 says of itself: its standard error text,
/// unchanged, and when a signal ended ExifTool, "ExifTool was ended by signal 11
/// (Segmentation fault)" after it (on a line of its own when there is standard error text).
std::string failure_text(const RunOutput& output);

/// Which folder the child starts in.
enum class Folder {
  kProgram,  // the folder that holds the program (writing, erasing, reading, previews)
  kInherit,  // the caller's own (the locator's "-ver" runs)
};

/// Runs `program` with `args` (each one argument, no shell) and umask 077, empty standard
/// input, waiting with no time limit and capturing both streams in full; `descriptors` give
/// its stdin and stdout instead (stdout then not captured). Error: only a start failure, as
/// the OS text ("No such file or directory (os error 2)"); any exit status is a RunOutput.
Result<RunOutput> run(const std::filesystem::path& program, const std::vector<std::string>& args,
                      Folder folder = Folder::kProgram, process::ChildDescriptors descriptors = {});

/// ExifTool as a command runs it: the program and the arguments every run starts with.
struct Tool {
  std::filesystem::path program;
  std::vector<std::string> leading;

  /// run(program, leading + args) in the program's folder. Error: only a start failure, as
  /// the OS text.
  Result<RunOutput> run(const std::vector<std::string>& args,
                        process::ChildDescriptors descriptors = {}) const;
};

/// The version text `program -ver` prints, trimmed ("12.57"). Errors: "Failed to execute
/// ExifTool: {OS text}" when it cannot start, "ExifTool version check failed" on a non-zero
/// status.
Result<std::string> exiftool_version(const std::filesystem::path& program);

/// Whether one "Warning: " line (without that prefix) says a value was refused: not a number
/// ("Not a floating point number for ExifIFD:FocalLength"), out of the tag's range ("Value
/// above int16u maximum for IFD0:ISO"), not among the tag's names ("Can't convert
/// ExifIFD:MeteringMode (not in PrintConv)") or not a date ("… in ExifIFD:DateTimeOriginal
/// (PrintConvInv)"). Warnings about tags ("Sorry, EXIF:LensManufacturer doesn't exist or isn't
/// writable"), which every write to some file types earns, are not about a value.
bool is_value_warning(std::string_view warning);

/// The value warnings of a run that ended with status 0, each once, joined by "; "; none when
/// it printed none. ExifTool leaves such a tag unwritten yet reports success.
std::optional<std::string> value_warnings(const RunOutput& output);

// ---- writing a photo whole or not at all ----------------------------------------------------

/// One photo rewritten through a new file beside it: the program creates that file itself
/// (0600, journalled, in the photo's folder as opened once) and ExifTool writes the photo with
/// its tags into it as its standard output ("-o -"), reading the photo from the descriptor the
/// program opened and checked, as its standard input ("/dev/stdin", which every open of ExifTool's
/// reopens at its start); ExifTool is given no name of either. The new file replaces the photo only
/// after a run that ended with status 0 without a value warning, and only while the photo's name
/// still holds the file that was read. Any other way the write ends leaves the photo byte for byte
/// as it was and the new file removed. One ExifTool run, as a rewrite in place would be.
class PhotoRewrite {
 public:
  /// `photo` as fs::open_photo opened it. For a photo that is not there run() answers what
  /// ExifTool says of a file that is not there, without running it: no run is handed a name
  /// that someone else could put a FIFO or a link at meanwhile.
  explicit PhotoRewrite(fs::OpenedPhoto photo);
  /// The photo made anew from `source` (a copy, a staged conversion; opened by fs::open_photo
  /// too): ExifTool reads `source` and its output replaces `photo`, which need not exist, only
  /// when whole; until then an earlier file at `photo` stays as it was.
  PhotoRewrite(fs::OpenedPhoto photo, fs::OpenedPhoto source);
  PhotoRewrite(const PhotoRewrite&) = delete;
  PhotoRewrite& operator=(const PhotoRewrite&) = delete;

  /// Makes the new file, before args() and the run (and the photo's folder with its parents,
  /// when it is not there yet). ExifTool tells camera raws (all but DNG) by their names'
  /// extension too, so for them it also makes a StdinAlias, removed with this object; JPEG,
  /// TIFF, PNG and DNG are read as "/dev/stdin". Error: "Failed to replace {photo}: {reason}",
  /// the reason the OS text or StdinAlias's.
  Result<void> create_new_file();

  /// `in_place` (an argument list whose first is "-overwrite_original" and whose last is the
  /// photo) with that first argument replaced by "-o" and "-", and the last by "/dev/stdin" or the
  /// name create_new_file() made (left as it is for a photo or source that was not there, which
  /// run() hands to no ExifTool). Error, for any other list: "Cannot write the photo through a
  /// new file: the arguments do not begin with "-overwrite_original" and end with the photo".
  Result<std::vector<std::string>> args(std::vector<std::string> in_place) const;

  /// ExifTool names the file it read at the end of its message lines ("Error: Corrupted JPEG
  /// image - /dev/stdin", "Warning: No writable tags set from /dev/stdin"): there the read
  /// file's path takes the place of "/dev/stdin" or of the name create_new_file() made, as
  /// when ExifTool reads by name.
  void name_the_photo(RunOutput& output) const;

  /// The descriptors ExifTool's run of args() takes as its stdin (the source) and stdout (the
  /// new file).
  process::ChildDescriptors descriptors() const;

  /// Runs `tool` with `args` (from args()) and descriptors(), and names the photo in its
  /// messages (name_the_photo). For a photo (or source) that was not there when it was opened,
  /// runs nothing and answers as ExifTool does for a file that is not there: status 1, standard
  /// error "Error: File not found - {photo}" and a line break, standard output "    0 image files
  /// updated", "    1 files weren't updated due to errors", each with a line break. Error: only a
  /// start failure, as the OS text.
  Result<RunOutput> run(const Tool& tool, const std::vector<std::string>& args);

  /// After a run that did not end with status 0: write_error_text's form naming the photo ("No
  /// space left on device (os error 28): {photo}", "Disk quota exceeded (os error 122): …")
  /// when the new file cannot take another block for lack of space, which is what stops
  /// ExifTool's "Error writing output file"; none otherwise. Writes into the new file, which
  /// such a run leaves to be removed.
  std::optional<std::string> out_of_space();

  /// After a run of args() that ended with status 0: whether the new file holds the very
  /// bytes of the photo (of the source), so that the run changed nothing. Error: as
  /// commit_if_whole's.
  Result<bool> leaves_photo_as_it_was();

  /// After the run of `args` (from args()): when `output` ended with status 0 and holds no
  /// value warning,
  /// gives the new file the photo's owner (as far as allowed), extended attributes (ACL and
  /// security label included, as far as allowed), permission bits (from a source, only the
  /// source's permission bits) and, when the list held "-P", the source's access and
  /// modification times, syncs it and renames it over the photo: true. All of that goes
  /// through the descriptors held since the start. A photo with other names (hard links) gets
  /// the new bytes written into itself instead, so that every name shows the tagged photo
  /// (TemporaryFile::commit_into_target). Otherwise false, and the photo is not touched. A
  /// photo (or source) that an unfinished copy-in names, or whose copy a start kept for the
  /// user, is not replaced: the reason is fs::no_copy_in_pending's.
  /// Error: changed_text(photo) when the photo's name no longer holds the file that was read
  /// (or now holds one where none was); "Failed to replace {photo}: {reason}", the reason the
  /// OS text, fs::no_copy_in_pending's, or fs::swapped_text / fs::renamed_other_text when a
  /// link or another file took the new file's name.
  Result<bool> commit_if_whole(const RunOutput& output, const std::vector<std::string>& args);

 private:
  Failure replace_failed(const std::string& reason) const;
  int source_fd() const;
  Result<void> make_new_file();
  Result<void> make_stdin_alias();
  // The name ExifTool reads the photo (or source) by.
  std::string read_as() const;
  // Whether the photo's name holds what it held when it was opened.
  bool photo_name_unchanged() const;

  fs::OpenedPhoto photo_;
  std::optional<fs::OpenedPhoto> source_;
  std::optional<StdinAlias> alias_;  // for a format ExifTool tells by its name
  fs::TemporaryFile temporary_;
};

/// "{photo} changed while it was being written: nothing was replaced"
std::string changed_text(const std::filesystem::path& photo);

// ---- the XMP-grainledger namespace ----------------------------------------------------------

/// bundle_data_dir / "grainledger_exiftool.config": declares the XMP-grainledger group
/// (StockType, FilmManufacturer, FilmName, FilmFormat, ISO, StockKeyword) to ExifTool.
std::filesystem::path namespace_config_path(const Places& places);

/// {"-config", <config path>}: the arguments that must come first in every run that writes
/// or erases XMP-grainledger tags (and in no other). Writes the configuration file when it is
/// missing or differs (atomically). Errors: "no app data dir", or "Failed to write the ExifTool
/// configuration: {OS text}".
Result<std::vector<std::string>> namespace_config_args(const Places& places);

/// `program` with namespace_config_args(places) leading every run; its errors.
Result<Tool> with_namespace(const std::filesystem::path& program, const Places& places);

/// Whether an argument names a tag of the XMP-grainledger group (letter case aside), which
/// ExifTool knows only from the namespace configuration.
bool names_namespace(const std::vector<std::string>& args);

/// `program` for runs with `args`: with_namespace when they name the group, else the program
/// alone, so that a configuration that cannot be written fails only the runs that need it.
Result<Tool> tool_for(const std::filesystem::path& program, const Places& places,
                      const std::vector<std::string>& args);

// ---- helpers of the bootstrap ---------------------------------------------------------------

/// Copies the folder `source` into `destination` (created with parents): sub-folders
/// recursively, regular files with contents and permission bits. Links are neither followed
/// nor copied, nor is anything that is not a file or folder. Error: the first failure's OS
/// text; what was copied before stays.
Result<void> copy_dir_recursive(const std::filesystem::path& source,
                                const std::filesystem::path& destination);

// ---- commands -------------------------------------------------------------------------------

/// Declares ensure_exiftool, check_exiftool and get_exiftool_version, all asynchronous: each
/// may install ExifTool, which must not hold up the main queue.
void register_exiftool_commands(CommandTable& table);

}  // namespace gl::exiftool
