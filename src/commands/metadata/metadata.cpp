// write_metadata, clear_all_metadata and clear_grainledger_metadata: one ExifTool run per
// photo with fixed argument lists; and calculate_35mm_equivalent.
#include "commands/metadata/metadata.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

#include "commands/exiftool/exiftool.h"
#include "commands/metadata/photo_path.h"
#include "core/fill.h"
#include "core/fs.h"
#include "platform/debug_logger.h"

namespace gl::metadata {
namespace {

using Clock = std::chrono::steady_clock;
using models::PhotoMetadata;

// ---- texts --------------------------------------------------------------------------------

constexpr const char* kStartingWrite = "Starting metadata write for {} photos";
constexpr const char* kMetadataLine = "Metadata: ";
constexpr const char* kNotFound = "ExifTool not found: ";
constexpr const char* kUsingAt = "Using ExifTool at: ";
constexpr const char* kRawNote =
    "RAW file detected - will overwrite Make/Model directly (not clearing to avoid corruption)";
constexpr const char* kClearNote =
    "Clearing existing Software, Make, and Model tags before writing new values";
constexpr const char* kDatesOnlyNote =
    "Writing the date tags only; every other tag is left as it is";
constexpr const char* kArgsLine = "ExifTool args: ";
constexpr const char* kStartFailedFor = "Failed to execute exiftool for ";
constexpr const char* kStartFailed = "Failed to execute exiftool: ";
constexpr const char* kErrorFor = "ExifTool error for ";
constexpr const char* kStdoutLine = "ExifTool stdout: ";
constexpr const char* kStderrLine = "ExifTool stderr: ";
constexpr const char* kPhotoLabel = "Photo {} processed";
constexpr const char* kTotalLabel = "Total metadata write operation";

using enum debug::LogLevel;

// ---- argument lists -----------------------------------------------------------------------

constexpr std::string_view kLeading[] = {"-overwrite_original", "-P",
                                         "-Software=", "-EXIF:Software=", "-XMP:CreatorTool="};

// One row per tag: its arguments, and its place in the list of photos that are not
// camera-raw and in the list of camera-raw photos (0: that list leaves the tag alone).
struct ClearRow {
  std::initializer_list<std::string_view> args;
  int full_place;
  int raw_place;
};

const std::initializer_list<ClearRow> kClearRows = {
    {{"-Make=", "-EXIF:Make="}, 1, 0},
    {{"-Model=", "-EXIF:Model="}, 2, 0},
    {{"-UniqueCameraModel=", "-EXIF:UniqueCameraModel="}, 3, 1},
    {{"-LensModel=", "-EXIF:LensModel=", "-XMP:Lens="}, 4, 2},
    {{"-LensManufacturer=", "-EXIF:LensManufacturer=", "-XMP:LensManufacturer="}, 5, 0},
    {{"-LensMake=", "-EXIF:LensMake=", "-XMP:LensMake="}, 6, 3},
    {{"-LensInfo=", "-EXIF:LensInfo="}, 7, 4},
    {{"-DNGLensInfo=", "-EXIF:DNGLensInfo="}, 8, 5},
    {{"-LensSerialNumber=", "-EXIF:LensSerialNumber="}, 9, 6},
    {{"-FocalLength=", "-EXIF:FocalLength="}, 10, 7},
    {{"-FocalLengthIn35mmFormat=", "-EXIF:FocalLengthIn35mmFormat="}, 11, 8},
    {{"-MaxApertureValue=", "-EXIF:MaxApertureValue="}, 12, 9},
    {{"-ExposureTime=", "-EXIF:ExposureTime="}, 13, 10},
    {{"-ShutterSpeedValue=", "-EXIF:ShutterSpeedValue="}, 14, 11},
    {{"-FNumber=", "-EXIF:FNumber="}, 15, 12},
    {{"-ApertureValue=", "-EXIF:ApertureValue="}, 16, 13},
    {{"-ExposureProgram=", "-EXIF:ExposureProgram="}, 17, 16},
    {{"-ExposureMode=", "-EXIF:ExposureMode="}, 18, 15},
    {{"-ExposureCompensation=", "-EXIF:ExposureCompensation="}, 19, 14},
    {{"-BrightnessValue=", "-EXIF:BrightnessValue="}, 20, 17},
    {{"-LightValue="}, 21, 18},
    {{"-ISO=", "-EXIF:ISO="}, 22, 19},
    {{"-SensitivityType=", "-EXIF:SensitivityType="}, 23, 20},
    {{"-RecommendedExposureIndex=", "-EXIF:RecommendedExposureIndex="}, 24, 21},
    {{"-WhiteBalance=", "-EXIF:WhiteBalance="}, 25, 22},
    {{"-LightSource=", "-EXIF:LightSource="}, 26, 23},
    {{"-CalibrationIlluminant1=", "-EXIF:CalibrationIlluminant1="}, 27, 0},
    {{"-CalibrationIlluminant2=", "-EXIF:CalibrationIlluminant2="}, 28, 0},
    {{"-ColorSpace=", "-EXIF:ColorSpace="}, 29, 0},
    {{"-ColorMatrix1=", "-EXIF:ColorMatrix1="}, 30, 0},
    {{"-ColorMatrix2=", "-EXIF:ColorMatrix2="}, 31, 0},
    {{"-AsShotNeutral=", "-EXIF:AsShotNeutral="}, 32, 0},
    {{"-MeteringMode=", "-EXIF:MeteringMode="}, 33, 24},
    {{"-Flash=", "-EXIF:Flash="}, 34, 25},
    {{"-SceneCaptureType=", "-EXIF:SceneCaptureType="}, 35, 26},
    {{"-SerialNumber=", "-EXIF:SerialNumber="}, 36, 0},
    {{"-OffsetTime=", "-EXIF:OffsetTime="}, 37, 27},
    {{"-OffsetTimeOriginal=", "-EXIF:OffsetTimeOriginal="}, 38, 28},
    {{"-OffsetTimeDigitized=", "-EXIF:OffsetTimeDigitized="}, 39, 29},
    {{"-SubSecCreateDate=", "-EXIF:SubSecCreateDate="}, 40, 30},
    {{"-SubSecDateTimeOriginal=", "-EXIF:SubSecDateTimeOriginal="}, 41, 31},
    {{"-SubSecModifyDate=", "-EXIF:SubSecModifyDate="}, 42, 32},
};

constexpr std::string_view kMetadataDateClears[] = {"-MetadataDate=", "-XMP:MetadataDate="};

constexpr std::string_view kDateClearsFull[] = {
    "-CreateDate=",        "-EXIF:CreateDate=",        "-XMP:CreateDate=",
    "-DateTimeOriginal=",  "-EXIF:DateTimeOriginal=",  "-XMP:DateTimeOriginal=",
    "-DateTimeDigitized=", "-EXIF:DateTimeDigitized=", "-ModifyDate=",
    "-EXIF:ModifyDate=",   "-XMP:ModifyDate="};
constexpr std::string_view kDateClearsRaw[] = {"-XMP:CreateDate=",         "-XMP:DateTimeOriginal=",
                                               "-XMP:ModifyDate=",         "-CreateDate=",
                                               "-EXIF:CreateDate=",        "-DateTimeOriginal=",
                                               "-EXIF:DateTimeOriginal=",  "-DateTimeDigitized=",
                                               "-EXIF:DateTimeDigitized=", "-ModifyDate=",
                                               "-EXIF:ModifyDate="};

// The tags of a date-only write: those the record's date goes into, and nothing else.
constexpr std::string_view kDateTags[] = {
    "DateTimeOriginal",  "EXIF:DateTimeOriginal", "CreateDate",     "ModifyDate",
    "DateTimeDigitized", "XMP:DateTimeOriginal",  "XMP:CreateDate", "XMP:ModifyDate"};

constexpr std::string_view kEraseTail[] = {"-IPTC:Source=",
                                           "-XMP:Source=",
                                           "-IPTC:SourceType=",
                                           "-XMP:SourceType=",
                                           "-IPTC:Keywords=",
                                           "-XMP-grainledger:StockType=",
                                           "-XMP-grainledger:FilmManufacturer=",
                                           "-XMP-grainledger:FilmName=",
                                           "-XMP-grainledger:FilmFormat=",
                                           "-XMP-grainledger:ISO="};

constexpr std::string_view kIsoClears[] = {"-EXIF:ISO=", "-ISO="};
constexpr std::string_view kLensClears[] = {
    "-EXIF:LensModel=", "-XMP:Lens=", "-EXIF:LensSerialNumber=", "-EXIF:FocalLengthIn35mmFormat="};

template <class List>
void append(std::vector<std::string>& out, const List& list) {
  for (auto item : list) out.emplace_back(item);
}

// Leading arguments, clearing list, metadata-date clears and date clears.
std::vector<std::string> clears(bool raw) {
  std::vector<std::string> out;
  append(out, kLeading);
  const int rows = raw ? 32 : 42;
  for (int place = 1; place <= rows; ++place) {
    for (const auto& row : kClearRows) {
      if ((raw ? row.raw_place : row.full_place) == place) append(out, row.args);
    }
  }
  append(out, kMetadataDateClears);
  if (raw) {
    append(out, kDateClearsRaw);
  } else {
    append(out, kDateClearsFull);
  }
  return out;
}

// ---- the 35 mm table ----------------------------------------------------------------------

struct CropFactor {
  std::string_view key;
  double factor;
};
constexpr CropFactor kCropFactors[] = {
    {"35mm", 1.0},
    {"aps", 1.5},
    {"110", 2.7},
    {"instant", 1.2},
    {"medium_format_6x4.5", 0.75},
    {"medium_format_6x6", 0.62},
    {"medium_format_6x7", 0.55},
    {"medium_format_6x8", 0.5},
    {"medium_format_6x9", 0.5},
    {"medium_format_6x12", 0.45},
    {"large_format_4x5", 0.27},
    {"large_format_8x10", 0.135},
};
constexpr std::string_view kTimesSign = "\xC3\x97";  // U+00D7

// ---- running ------------------------------------------------------------------------------

struct Line {
  debug::LogLevel level;
  std::string text;
};

// One group of lines under one hold of the logger's mutex; skipped while it is poisoned.
void log_lines(const App& app, std::initializer_list<Line> lines) {
  if (auto logger = app.logger().try_lock_quietly()) {
    for (const auto& line : lines) (*logger)->log_with_level(line.level, line.text);
  }
}

std::string perf(const std::string& label, Clock::time_point since) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
  return label + " took " + std::to_string(ms) + "ms";
}

// ExifTool given a folder tags every image inside it, and given a FIFO it waits forever: only
// a regular file (or a path that is not there, which ExifTool reports itself) goes to it.
Result<void> check_photo(const std::filesystem::path& photo) {
  struct stat info;
  if (::stat(photo.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return fail(fs::not_regular_text(exiftool::path_text(photo)));
  }
  return ok();
}

void write_stderr_line(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// The program with the namespace configuration in front of every run's own arguments.
struct Exiftool {
  std::filesystem::path program;
  std::vector<std::string> config;

  Result<exiftool::RunOutput> run(const std::vector<std::string>& args) const {
    std::vector<std::string> all = config;
    all.insert(all.end(), args.begin(), args.end());
    return exiftool::run(program, all);
  }
};

Result<Exiftool> prepare(const App& app, const std::filesystem::path& program) {
  auto config = exiftool::namespace_config_args(exiftool::places_of(app));
  if (!config) return config.failure();
  return Exiftool{program, std::move(config).value()};
}

// The record's date tags alone, for a date-only write.
std::vector<std::string> date_tag_args(const PhotoMetadata& record) {
  std::vector<std::string> out;
  if (!record.date_time_original) return out;
  for (auto tag : kDateTags)
    out.push_back("-" + std::string(tag) + "=" + *record.date_time_original);
  return out;
}

Result<std::uint64_t> write_metadata(App& app, const std::vector<std::string>& photo_paths,
                                     const PhotoMetadata& record, bool dates_only) {
  const auto started = Clock::now();
  const std::string total = std::to_string(photo_paths.size());
  log_lines(app, {{kInfo, fill(kStartingWrite, total)},
                  {kDebug, kMetadataLine + models::debug_form(record)}});

  auto program = exiftool::ensure_exiftool_impl(app);
  if (!program) {
    const std::string text = kNotFound + program.error();
    log_lines(app, {{kError, text}});
    return fail(text);
  }
  log_lines(app, {{kInfo, kUsingAt + exiftool::path_text(*program)}});
  auto tool = prepare(app, *program);
  if (!tool) {
    log_lines(app, {{kError, tool.error()}});
    return tool.failure();
  }

  std::uint64_t written = 0;
  for (size_t index = 0; index < photo_paths.size(); ++index) {
    const std::string n = std::to_string(index + 1);
    const auto photo = resolve_photo_path(photo_paths[index]);
    const std::string shown = exiftool::path_text(photo);
    const auto photo_started = Clock::now();
    const bool raw = is_camera_raw(photo);
    log_lines(app, {{kDebug, "Processing photo " + n + "/" + total + ": " + shown},
                    {kDebug, dates_only ? kDatesOnlyNote
                             : raw      ? kRawNote
                                        : kClearNote}});

    if (auto regular = check_photo(photo); !regular) {
      log_lines(app, {{kError, regular.error()}});
      return regular.failure();
    }
    std::vector<std::string> args =
        dates_only ? std::vector<std::string>(std::begin(kLeading), std::begin(kLeading) + 2)
                   : clears(raw);
    const std::vector<std::string> tags =
        dates_only ? date_tag_args(record) : models::to_exiftool_args(record);
    log_lines(app, {{kDebug, kArgsLine + models::debug_list(tags)}});
    args.insert(args.end(), tags.begin(), tags.end());
    args.push_back(photo.string());

    auto output = tool->run(args);
    if (!output) {
      const std::string text = kStartFailedFor + shown + ": " + output.error();
      log_lines(app, {{kError, text}});
      return fail(text);
    }
    if (!output->ok()) {
      const std::string err = output->stderr_text();
      const std::string text = kErrorFor + shown + ": " + err;
      log_lines(app, {{kError, text},
                      {kDebug, kStdoutLine + output->stdout_text()},
                      {kDebug, kStderrLine + err}});
      return fail(text);
    }
    written = index + 1;
    log_lines(app, {{kPerf, perf(fill(kPhotoLabel, n), photo_started)}});
  }
  log_lines(app, {{kInfo, "Metadata write completed: " + std::to_string(written) + "/" + total +
                              " photos successful"},
                  {kPerf, perf(kTotalLabel, started)}});
  return written;
}

Result<std::uint64_t> clear_all_metadata(App& app, const std::vector<std::string>& photo_paths) {
  auto program = exiftool::ensure_exiftool_impl(app);
  if (!program) return program.failure();
  auto tool = prepare(app, *program);
  if (!tool) return tool.failure();
  std::uint64_t cleared = 0;
  for (const auto& page_path : photo_paths) {
    const auto photo = resolve_photo_path(page_path);
    const std::string shown = exiftool::path_text(photo);
    if (auto regular = check_photo(photo); !regular) {
      write_stderr_line(regular.error());
      continue;
    }
    auto args = clear_all_args(photo);
    auto output = tool->run(args);
    if (!output) return fail(kStartFailedFor + shown + ": " + output.error());
    if (!output->ok()) {
      write_stderr_line(kErrorFor + shown + ": " + output->stderr_text());
      continue;
    }
    ++cleared;
  }
  return cleared;
}

Result<std::uint64_t> clear_grainledger_metadata(App& app,
                                                 const std::vector<std::string>& photo_paths,
                                                 bool include_iso, bool include_lens) {
  auto program = exiftool::ensure_exiftool_impl(app);
  if (!program) return program.failure();
  auto tool = prepare(app, *program);
  if (!tool) return tool.failure();
  std::uint64_t cleared = 0;
  for (const auto& page_path : photo_paths) {
    const auto photo = resolve_photo_path(page_path);
    if (!check_photo(photo)) continue;
    auto output = tool->run(clear_grainledger_args(include_iso, include_lens, photo));
    if (!output) return fail(kStartFailed + output.error());
    if (output->ok()) ++cleared;
  }
  return cleared;
}

}  // namespace

std::vector<std::string> write_args(const PhotoMetadata& record,
                                    const std::filesystem::path& photo) {
  auto out = clears(is_camera_raw(photo));
  append(out, models::to_exiftool_args(record));
  out.push_back(photo.string());
  return out;
}

std::vector<std::string> write_dates_args(const PhotoMetadata& record,
                                          const std::filesystem::path& photo) {
  std::vector<std::string> out(std::begin(kLeading), std::begin(kLeading) + 2);
  append(out, date_tag_args(record));
  out.push_back(photo.string());
  return out;
}

std::vector<std::string> clear_all_args(const std::filesystem::path& photo) {
  auto out = clears(is_camera_raw(photo));
  append(out, kEraseTail);
  out.push_back(photo.string());
  return out;
}

std::vector<std::string> clear_grainledger_args(bool include_iso, bool include_lens,
                                                const std::filesystem::path& photo) {
  std::vector<std::string> out = {"-overwrite_original"};
  if (include_iso) append(out, kIsoClears);
  if (include_lens) append(out, kLensClears);
  out.push_back(photo.string());
  return out;
}

std::int32_t calculate_35mm_equivalent(double focal_length, const std::string& format,
                                       const std::optional<std::string>& format_size) {
  std::string key = format;
  if (format_size) {
    key += '_';
    std::string_view size = *format_size;
    for (size_t i = 0; i < size.size();) {
      if (size.compare(i, kTimesSign.size(), kTimesSign) == 0) {
        key += 'x';
        i += kTimesSign.size();
      } else {
        key += size[i++];
      }
    }
  }
  double factor = 1.0;
  for (const auto& entry : kCropFactors) {
    if (entry.key == key) factor = entry.factor;
  }
  const double rounded = std::round(focal_length * factor);
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

void register_metadata_commands(CommandTable& table) {
  table.add("write_metadata", Mode::kAsync, kLogger | kApp,
            std::make_tuple(path_arg<std::vector<std::string>>("photoPaths"),
                            arg<PhotoMetadata>("metadata"), arg<std::optional<bool>>("datesOnly")),
            [](App& app, std::vector<std::string> paths, PhotoMetadata record,
               std::optional<bool> dates_only) {
              return write_metadata(app, paths, record, dates_only.value_or(false));
            });
  table.add(
      "clear_all_metadata", Mode::kAsync, kApp,
      std::make_tuple(path_arg<std::vector<std::string>>("photoPaths")),
      [](App& app, std::vector<std::string> paths) { return clear_all_metadata(app, paths); });
  table.add("clear_grainledger_metadata", Mode::kAsync, kApp,
            std::make_tuple(path_arg<std::vector<std::string>>("photoPaths"),
                            arg<std::optional<bool>>("includeIso"),
                            arg<std::optional<bool>>("includeLens")),
            [](App& app, std::vector<std::string> paths, std::optional<bool> iso,
               std::optional<bool> lens) {
              return clear_grainledger_metadata(app, paths, iso.value_or(false),
                                                lens.value_or(false));
            });
  table.add("calculate_35mm_equivalent", Mode::kSync, kNone,
            std::make_tuple(arg<double>("focalLength"), arg<std::string>("format"),
                            arg<std::optional<std::string>>("formatSize")),
            [](App&, double focal_length, std::string format,
               std::optional<std::string> size) -> Result<std::int32_t> {
              return calculate_35mm_equivalent(focal_length, format, size);
            });
}

}  // namespace gl::metadata
