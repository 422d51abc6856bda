// Renaming photos by patterns: the preview of new names, the metadata the name tags read,
// and carrying out confirmed renames without ever replacing a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "commands/command_table.h"
#include "core/json/json.h"
#include "core/json/json_record.h"
#include "core/result.h"
#include "core/text/time.h"

namespace gl::rename {

/// One element of a rename pattern: `type` "text" (a literal) or "tag" (a metadata tag).
struct PatternItem {
  std::string type;
  std::string value;
};

/// One planned rename: the photo path as sent and the new path.
struct RenamePreview {
  std::string old_path;
  std::string new_path;
  bool operator==(const RenamePreview&) const = default;
};

/// What the name tags and the page's example names read from one photo; empty when absent.
struct PhotoMetadata {
  std::string date;
  std::string camera_model;
  std::string lens_name;
  std::string film_name;
  std::string film_speed;
  std::string focal_length;
  std::string max_aperture;
  bool operator==(const PhotoMetadata&) const = default;
};

/// Declares generate_rename_preview, extract_photo_metadata and apply_file_rename.
void register_rename_commands(CommandTable& table);

// ---- patterns and the preview ---------------------------------------------------------------

/// The arguments of generate_rename_preview that shape every name.
struct PatternOptions {
  std::vector<PatternItem> pattern;
  std::uint32_t counter_padding = 0;
  std::string date_format;
  bool replace_dashes = false;
};

/// Where the DATE tag's date comes from: `date_value` "custom_date", "today" or anything
/// else for the file's creation time.
struct DateChoice {
  std::string date_value;
  std::optional<std::string> custom_date_value;
};

/// A file's creation time as the file system gives it, or why it cannot.
struct CreationTime {
  enum class Status { kOk, kNoMetadata, kNoCreationTime };
  Status status = Status::kOk;
  std::string error;  // the system's text when status is not kOk
  time::Timestamp time{};
};

/// The file's birth time (links followed) by statx.
CreationTime file_creation_time(const std::string& path);

/// Seams of the preview: the creation-time source and the diagnostics line writer (by
/// default the standard error stream).
struct PreviewEnvironment {
  std::function<CreationTime(const std::string& path)> creation_time = file_creation_time;
  std::function<void(const std::string& line)> note;
};

/// Writes the year, month and day of a date "%Y:%m:%d %H:%M:%S" into `format` ("YYYY",
/// then "YY", "MM", "DD"); empty when the date has fewer than three pieces at " " and ":".
std::string format_date(std::string_view date, std::string_view format);

/// `path` made absolute against the current directory, never made canonical.
std::filesystem::path resolve_destination_path(const std::string& path);

/// The date text for one photo, writing one diagnostics line: the custom date at midnight,
/// the current local time, or the file's local creation time with the metadata's date as
/// fallback. Never fails.
std::string choose_date(const DateChoice& choice, const std::string& photo_path,
                        const std::string& metadata_date, const PreviewEnvironment& env);

/// The new path of one photo from its metadata, date text and own file name: the parts joined
/// with "-", except beside a SPACE, which is the separator itself. The items between two
/// SPACEs (or an end of the pattern) whose tags all give nothing for this photo go with one
/// SPACE beside them, so a photo without a lens gets no doubled or dangling blank. Every part
/// taken from a tag or a text item stays within one file-name component ("/", "\" and NUL
/// become "-"). Errors: "Invalid path" (no parent), "No new name for {}: every part of the
/// pattern is empty for this photo", and a name of only dots and blanks, with a control
/// character or longer than a file system holds (new_name_problem).
Result<RenamePreview> preview_photo(const std::string& photo_path, std::size_t counter,
                                    const PhotoMetadata& metadata, const std::string& date_text,
                                    const PatternOptions& options);

// ---- rename metadata --------------------------------------------------------------------

/// The ExifTool arguments of the metadata read, the resolved photo path last.
std::vector<std::string> metadata_arguments(const std::string& resolved_photo);

/// Fills the record from ExifTool's -json output. Errors: "Failed to parse exiftool output:
/// {}", "No metadata found".
Result<PhotoMetadata> read_exiftool_json(std::string_view stdout_text);

// ---- applying renames -------------------------------------------------------------------

/// Renames pair after pair, stopping at the first failure (the pairs before it stay renamed).
/// Every new name is checked before the first rename: "Invalid new file name: {}" (no name,
/// "." or ".."), a name of only dots and blanks, with a control character or too long
/// (new_name_problem), one new name for two photos (same_new_name_problem), the name of a file
/// already there that no earlier pair renames away (existing_target_problem); a refused list
/// renames nothing.
/// A rename never replaces an existing file, and never moves a photo to another folder.
/// Errors then: "Source file does not exist: {}", "Destination file already exists: {}",
/// "Refusing to move {} to another folder: {}", "Failed to rename {}: {}" (paths as sent,
/// the system's text).
Result<void> apply_file_rename(const std::vector<RenamePreview>& pairs);

}  // namespace gl::rename

template <>
struct gl::json::Record<gl::rename::PatternItem> {
  using T = gl::rename::PatternItem;
  static constexpr std::string_view kName = "PatternItem";
  static constexpr auto fields() {
    return std::make_tuple(field("type", &T::type), field("value", &T::value));
  }
};

template <>
struct gl::json::Record<gl::rename::RenamePreview> {
  using T = gl::rename::RenamePreview;
  static constexpr std::string_view kName = "RenamePreview";
  static constexpr auto fields() {
    return std::make_tuple(field("old", &T::old_path), field("new", &T::new_path));
  }
};

template <>
struct gl::json::Record<gl::rename::PhotoMetadata> {
  using T = gl::rename::PhotoMetadata;
  static constexpr std::string_view kName = "PhotoMetadata";
  static constexpr auto fields() {
    return std::make_tuple(field("date", &T::date), field("camera_model", &T::camera_model),
                           field("lens_name", &T::lens_name), field("film_name", &T::film_name),
                           field("film_speed", &T::film_speed),
                           field("focal_length", &T::focal_length),
                           field("max_aperture", &T::max_aperture));
  }
};
