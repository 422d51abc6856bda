// Rename patterns: tag values, the DATE formats, the date sources and the new path of a photo.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/rename/rename.h"
#include "commands/rename/rename_internal.h"
#include "core/os_error.h"
#include "core/text/text.h"

namespace gl::rename {
namespace {

constexpr std::string_view kTextItem = "text";
constexpr std::string_view kTagItem = "tag";
constexpr std::string_view kDefaultExtension = "jpg";
constexpr std::string_view kCustomDate = "custom_date";
constexpr std::string_view kToday = "today";
constexpr const char* kDateTimeFormat = "%Y:%m:%d %H:%M:%S";

constexpr std::string_view kInvalidPath = "Invalid path";
constexpr std::string_view kSpaceTag = "SPACE";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    std::size_t found = text.find(from, at);
    if (found == std::string::npos) break;
    out.append(text, at, found - at);
    out.append(to);
    at = found + from.size();
  }
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

// A part of a name stays one file-name component: it can neither lead into a sub-folder
// nor climb out of the photo's folder.
std::string as_name_component(std::string part) {
  for (char& c : part) {
    if (c == '/' || c == '\\' || c == '\0') c = '-';
  }
  return part;
}

std::string counter_text(std::size_t counter, std::uint32_t padding) {
  std::string digits = std::to_string(counter);
  if (digits.size() < padding) digits.insert(0, padding - digits.size(), '0');
  return digits;
}

// The file name without its extension, as extension_of splits it.
std::string stem_of(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string tag_value(std::string_view tag, std::size_t counter, const PhotoMetadata& metadata,
                      const std::string& date_text, const std::string& photo_name,
                      const PatternOptions& options) {
  if (tag == "DATE") return format_date(date_text, options.date_format);
  if (tag == "COUNTER") return counter_text(counter, options.counter_padding);
  if (tag == "LENS_NAME") return metadata.lens_name;
  if (tag == "FILM_NAME") return metadata.film_name;
  if (tag == "FILM_SPEED") return metadata.film_speed;
  if (tag == "CAMERA_MODEL") return metadata.camera_model;
  if (tag == "FOCAL_LENGTH") return metadata.focal_length;
  if (tag == "MAX_APERTURE") return metadata.max_aperture;
  if (tag == "ORIGINAL_FILENAME") return stem_of(photo_name);
  if (tag == kSpaceTag) return " ";
  return "";
}

struct SplitPath {
  std::string parent;  // may be empty (a bare file name)
  std::string name;    // the last component
};

// The parent and last component in the way path libraries treat them: trailing slashes
// belong to no component; an empty path and the root have no parent.
std::optional<SplitPath> split_path(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return std::nullopt;
  std::size_t slash = path.rfind('/', end);
  SplitPath out;
  out.name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                         end - (slash == std::string::npos ? 0 : slash + 1) + 1);
  if (slash != std::string::npos) {
    std::size_t parent_end = path.find_last_not_of('/', slash);
    out.parent = parent_end == std::string::npos ? "/" : path.substr(0, parent_end + 1);
  }
  return out;
}

std::string extension_of(const std::string& name) {
  if (name == "." || name == "..") return std::string(kDefaultExtension);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string(kDefaultExtension);
  std::string extension = name.substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return std::string(kDefaultExtension);
  return extension;
}

std::string local_date_text(time::Timestamp t) { return time::format_local(t, kDateTimeFormat); }

}  // namespace

bool has_parent_path(const std::string& path) { return split_path(path).has_value(); }

std::string format_date(std::string_view date, std::string_view format) {
  if (date.empty()) return "";
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= date.size(); ++i) {
    if (i == date.size() || date[i] == ' ' || date[i] == ':') {
      pieces.emplace_back(date.substr(start, i - start));
      start = i + 1;
    }
  }
  if (pieces.size() < 3) return "";
  const std::string& year = pieces[0];
  // The short year drops the first two characters (bytes): "2024" gives "24".
  std::string short_year = year.size() < 2 ? year : year.substr(2);
  std::string out(format);
  replace_all(out, "YYYY", year);
  replace_all(out, "YY", short_year);
  replace_all(out, "MM", pieces[1]);
  replace_all(out, "DD", pieces[2]);
  return out;
}

std::filesystem::path resolve_destination_path(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_absolute()) return p;
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) cwd = ".";
  return cwd / p;
}

CreationTime file_creation_time(const std::string& path) {
  CreationTime out;
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0) {
    out.status = CreationTime::Status::kNoMetadata;
    out.error = last_os_error_text();
    return out;
  }
  if (!(info.stx_mask & STATX_BTIME)) {
    out.status = CreationTime::Status::kNoCreationTime;
    out.error = os_error_text(EOPNOTSUPP);
    return out;
  }
  out.time = time::Timestamp(std::chrono::seconds(info.stx_btime.tv_sec) +
                             std::chrono::nanoseconds(info.stx_btime.tv_nsec));
  return out;
}

std::string choose_date(const DateChoice& choice, const std::string& photo_path,
                        const std::string& metadata_date, const PreviewEnvironment& env) {
  auto note = [&](const std::string& line) {
    if (env.note) {
      env.note(line);
    } else {
      std::cerr << line << std::endl;
    }
  };
  if (choice.date_value == kCustomDate) {
    if (choice.custom_date_value) {
      std::string date = *choice.custom_date_value;
      for (char& c : date) {
        if (c == '-') c = ':';
      }
      date += " 00:00:00";
      note("📅 Using custom date: " + *choice.custom_date_value + " -> " + date);
      return date;
    }
    note("⚠️ Custom date requested but none provided, using today");
    return local_date_text(time::now());
  }
  if (choice.date_value == kToday) {
    std::string date = local_date_text(time::now());
    note("📅 Using today's date: " + date);
    return date;
  }
  note("📅 Using file creation date for: " + photo_path);
  CreationTime created =
      env.creation_time ? env.creation_time(photo_path) : file_creation_time(photo_path);
  switch (created.status) {
    case CreationTime::Status::kNoMetadata:
      note("⚠️ Failed to get file metadata: " + created.error + ", using EXIF fallback");
      return metadata_date;
    case CreationTime::Status::kNoCreationTime:
      note("⚠️ Failed to get file creation time: " + created.error + ", using EXIF fallback");
      return metadata_date;
    case CreationTime::Status::kOk:
      break;
  }
  std::string date = local_date_text(created.time);
  note("📅 File creation date: " + date);
  return date;
}

Result<RenamePreview> preview_photo(const std::string& photo_path, std::size_t counter,
                                    const PhotoMetadata& metadata, const std::string& date_text,
                                    const PatternOptions& options) {
  auto split = split_path(photo_path);
  if (!split) return fail(std::string(kInvalidPath));
  const std::string extension = extension_of(split->name);

  // A SPACE is itself the separator between its neighbours, so no "-" stands beside it. The
  // items between two SPACEs whose tags all give nothing (a photo without a lens) go with one
  // of the SPACEs, or the name would get a doubled blank, or one before its extension; a
  // stretch that holds no item at all (two SPACEs in a row) stays as the pattern has it.
  std::vector<std::string> stretches;
  std::string stretch;
  bool has_items = false;
  bool has_part = false;
  auto close_stretch = [&] {
    if (!has_items || has_part) stretches.push_back(std::move(stretch));
    stretch.clear();
    has_items = has_part = false;
  };
  for (const PatternItem& item : options.pattern) {
    if (item.type == kTagItem && item.value == kSpaceTag) {
      close_stretch();
      continue;
    }
    has_items = true;
    std::string part;
    if (item.type == kTextItem) {
      part = item.value;
    } else if (item.type == kTagItem) {
      part = tag_value(item.value, counter, metadata, date_text, split->name, options);
      if (part.empty()) continue;
    } else {
      continue;
    }
    if (has_part) stretch += '-';
    stretch += as_name_component(std::move(part));
    has_part = true;
  }
  close_stretch();
  std::string joined;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += stretches[i];
  }
  if (options.replace_dashes) {
    for (char& c : joined) {
      if (c == ' ') c = '-';
    }
  }
  // Nothing but the extension would make a hidden file such as ".jpg".
  if (joined.empty()) {
    return fail("No new name for " + photo_path +
                ": every part of the pattern is empty for this photo");
  }
  const std::string name = joined + "." + extension;
  std::string new_path;
  if (split->parent.empty()) {
    new_path = name;
  } else if (split->parent.back() == '/') {
    new_path = split->parent + name;
  } else {
    new_path = split->parent + "/" + name;
  }
  new_path = text::to_utf8_lossy(new_path);
  // Refused here, before any photo is renamed, rather than by the rename half-way.
  if (auto problem = new_name_problem(photo_path, new_path)) return fail(std::move(*problem));
  return RenamePreview{photo_path, std::move(new_path)};
}

}  // namespace gl::rename
