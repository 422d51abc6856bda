// The rename commands: generate_rename_preview, extract_photo_metadata and
// apply_file_rename.
#include "commands/rename/rename.h"

#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <limits>
#include <utility>

#include "commands/exiftool/exiftool.h"
#include "commands/metadata/metadata.h"
#include "commands/rename/rename_commands.h"
#include "commands/rename/rename_internal.h"
#include "core/files/fs.h"
#include "core/runtime.h"

namespace gl::rename {
namespace {

constexpr std::string_view kPreviewCommand = "generate_rename_preview";
constexpr std::string_view kExtractCommand = "extract_photo_metadata";
constexpr std::string_view kApplyCommand = "apply_file_rename";

constexpr std::string_view kInvalidPath = "Invalid path";
// The largest accepted padding: 65535 passes and 65536 is refused before any photo is read.
constexpr std::uint32_t kMaxCounterPadding = 65535;
constexpr std::string_view kCustomDate = "custom_date";

// A day as a date input gives it: "YYYY-MM-DD", a real calendar day.
bool is_calendar_day(const std::string& text) {
  // Length and dashes come first, so the fixed indexes and substrings below stay inside the text.
  // An empty string fails here, its size being 0.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Checks every position but the two dashes. With digits alone left, std::stoi below cannot throw
  // or meet a sign.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const std::chrono::year_month_day day{std::chrono::year{std::stoi(text.substr(0, 4))},
                                        std::chrono::month{unsigned(std::stoi(text.substr(5, 2)))},
                                        std::chrono::day{unsigned(std::stoi(text.substr(8, 2)))}};
  // Digits alone do not make a day: ok() also weighs the month's length and leap years, so
  // "2024-02-29" passes while "2023-02-29" and "2024-13-01" do not.
  return day.ok();
}

}  // namespace

Result<PhotoMetadata> extract_metadata(const std::string& photo_path, App& app) {
  auto program = exiftool::find(exiftool::places_of(app));
  if (!program) return fail(exiftool::not_found_text(program.error()));
  const std::filesystem::path resolved = metadata::resolve_photo_path(photo_path);
  // ExifTool would wait forever on a FIFO and read every image of a folder.
  struct stat info;
  // stat follows links, so a link to a regular file passes. When stat itself fails, nothing is
  // reported here and the path still goes to ExifTool.
  if (::stat(resolved.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return fail(fs::not_regular_text(resolved));
  }
  // The task gives its worker to others while ExifTool runs.
  auto run = app.runtime().block_in_place(
      [&] { return exiftool::run(*program, metadata_arguments(resolved.string())); });
  // Two failures are kept apart: a run that gave no result passes on its error text, while a
  // result that is not ok gets the fixed text of the next line.
  if (!run) return fail("Failed to run exiftool: " + run.error());
  if (!run->ok()) return fail("Exiftool failed to extract metadata");
  return read_exiftool_json(run->stdout_bytes);
}

// Gives one record per path, in the order sent, and never fails as a whole: a photo that cannot be
// read costs one line on standard error.
std::vector<PhotoMetadata> extract_photo_metadata(const std::vector<std::string>& photo_paths,
                                                  const MetadataReader& read) {
  std::vector<PhotoMetadata> out;
  out.reserve(photo_paths.size());
  for (const std::string& path : photo_paths) {
    auto metadata = read(path);
    if (metadata) {
      out.push_back(std::move(metadata).value());
    } else {
      std::cerr << "Failed to extract metadata from " << path << ": " << metadata.error()
                << std::endl;
      // The blank record keeps positions aligned: if the second of three photos fails, out[1] is
      // empty and out[2] still belongs to the third.
      out.emplace_back();
    }
  }
  return out;
}

// All or nothing: the first photo that fails ends the call with its error, and the previews built
// so far are dropped. Nothing is renamed here.
Result<std::vector<RenamePreview>> generate_rename_preview(
    const std::vector<std::string>& photo_paths, const PatternOptions& options,
    const DateChoice& date, const MetadataReader& read, const PreviewEnvironment& env) {
  if (options.counter_padding > kMaxCounterPadding) {
    return fail("counterPadding must be at most " + std::to_string(kMaxCounterPadding));
  }
  // An emptied date field is no date: it would name every photo "-00-00".
  if (date.date_value == kCustomDate && date.custom_date_value &&
      !is_calendar_day(*date.custom_date_value)) {
    // Only a value that is present is checked; a missing one goes on to choose_date.
    return fail("Custom date \"" + *date.custom_date_value + "\" is not a day (YYYY-MM-DD)");
  }
  std::vector<RenamePreview> out;
  out.reserve(photo_paths.size());
  for (std::size_t i = 0; i < photo_paths.size(); ++i) {
    const std::string& path = photo_paths[i];
    // A path without a folder fails before ExifTool is asked.
    if (!has_parent_path(path)) return fail(std::string(kInvalidPath));
    auto metadata = read(path);
    if (!metadata) return metadata.failure();
    const std::string date_text = choose_date(date, path, metadata->date, env);
    // The counter is the photo's place in the request, counted from 1, so reordering the paths
    // changes the numbers.
    auto preview = preview_photo(path, i + 1, *metadata, date_text, options);
    if (!preview) return preview.failure();
    out.push_back(std::move(preview).value());
  }
  // Clashes show only once every name is known, so this check follows the loop.
  if (auto problem = same_new_name_problem(out)) return fail(std::move(*problem));
  return out;
}

void register_rename_commands(CommandTable& table) {
  // The argument list and the handler's parameters match by position. dateFormat and dateValue are
  // both strings, so swapping them on one side would mix up their values unnoticed.
  table.add(
      std::string(kPreviewCommand), Mode::kAsync, kNone,
      std::make_tuple(path_arg<std::vector<std::string>>("photoPaths"),
                      arg<std::vector<PatternItem>>("pattern"),
                      arg<std::uint32_t>("counterPadding"), arg<std::string>("dateFormat"),
                      arg<bool>("replaceDashes"), arg<std::string>("dateValue"),
                      arg<std::optional<std::string>>("customDateValue")),
      [](App& app, std::vector<std::string> paths, std::vector<PatternItem> pattern,
         std::uint32_t padding, std::string date_format, bool replace_dashes,
         std::string date_value, std::optional<std::string> custom_date) {
        PatternOptions options{std::move(pattern), padding, std::move(date_format), replace_dashes};
        DateChoice date{std::move(date_value), std::move(custom_date)};
        // Holds app by reference, which is sound because the reader is called only before this
        // handler returns.
        MetadataReader read = [&app](const std::string& path) {
          return extract_metadata(path, app);
        };
        return generate_rename_preview(paths, options, date, read, PreviewEnvironment{});
      });
  table.add(std::string(kExtractCommand), Mode::kAsync, kNone,
            std::make_tuple(path_arg<std::vector<std::string>>("photoPaths")),
            [](App& app, std::vector<std::string> paths) {
              MetadataReader read = [&app](const std::string& path) {
                return extract_metadata(path, app);
              };
              // An unreadable photo gives a blank record here, whereas the same reader's failure
              // ends generate_rename_preview.
              return Result<std::vector<PhotoMetadata>>(extract_photo_metadata(paths, read));
            });
  // Takes pairs in the form the preview returns, with the fields "old" and "new", so a confirmed
  // preview can be sent back as it is.
  table.add(std::string(kApplyCommand), Mode::kAsync, kNone,
            std::make_tuple(path_arg<std::vector<RenamePreview>>("renamePairs")),
            [](App&, std::vector<RenamePreview> pairs) { return apply_file_rename(pairs); });
}

}  // namespace gl::rename
