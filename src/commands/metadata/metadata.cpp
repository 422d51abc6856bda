// write_metadata, clear_all_metadata and clear_grainledger_metadata: one ExifTool run per
// photo with fixed argument lists; and calculate_35mm_equivalent.
#include "commands/metadata/metadata.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "commands/exiftool/exiftool.h"
#include "commands/metadata/photo_path.h"
#include "commands/presets/presets.h"
#include "core/files/fs.h"
#include "core/safe_write/write_target.h"
#include "core/text/fill.h"
#include "models/film_types.h"
#include "models/iptc_text.h"
#include "models/number_text.h"
#include "models/photo_formats.h"
#include "platform/debug_logger.h"

namespace gl::metadata {
namespace {

// The full erase's answer: how many photos it cleared, and why each other one was not (the
// photo as the caller named it).
struct ClearFailure {
  std::string photo;
  std::string reason;
};
struct ClearAnswer {
  std::uint64_t cleared = 0;
  std::vector<ClearFailure> failures;
};

}  // namespace
}  // namespace gl::metadata

template <>
struct gl::json::Record<gl::metadata::ClearFailure> {
  static constexpr std::string_view kName = "ClearFailure";
  static constexpr auto fields() {
    return std::make_tuple(field("photo", &metadata::ClearFailure::photo),
                           field("reason", &metadata::ClearFailure::reason));
  }
};
template <>
struct gl::json::Record<gl::metadata::ClearAnswer> {
  static constexpr std::string_view kName = "ClearAnswer";
  static constexpr auto fields() {
    return std::make_tuple(field("cleared", &metadata::ClearAnswer::cleared),
                           field("failures", &metadata::ClearAnswer::failures));
  }
};

namespace gl::metadata {
namespace {

using Clock = std::chrono::steady_clock;
using models::PhotoMetadata;

// ---- texts --------------------------------------------------------------------------------

constexpr const char* kStartingWrite = "Starting metadata write for {} photos";
constexpr const char* kMetadataLine = "Metadata: ";
constexpr const char* kUsingAt = "Using ExifTool at: ";
constexpr const char* kRawNote =
    "RAW file detected - will overwrite Make/Model directly (not clearing to avoid corruption)";
constexpr const char* kClearNote =
    "Clearing existing Software, Make, and Model tags before writing new values";
constexpr const char* kDatesOnlyNote =
    "Writing the date tags only; every other tag is left as it is";
constexpr const char* kArgsLine = "ExifTool args: ";
constexpr const char* kStartFailed = "Failed to execute exiftool";
constexpr const char* kForPhoto = " for ";
constexpr const char* kErrorFor = "ExifTool error for ";
constexpr const char* kWarningFor = "ExifTool warning for ";
constexpr const char* kLeftAsItWas =
    "ExifTool left {} as it was: it holds none of the tags to erase, or none that ExifTool can "
    "remove from it";
constexpr const char* kStdoutLine = "ExifTool stdout: ";
constexpr const char* kStderrLine = "ExifTool stderr: ";
constexpr const char* kPhotoLabel = "Photo {} processed";
constexpr const char* kTotalLabel = "Total metadata write operation";
constexpr const char* kSourcesMismatch = "Mismatch: {} source paths for {} photos";

using enum debug::LogLevel;

// ---- argument lists -----------------------------------------------------------------------

constexpr std::string_view kLeading[] = {"-overwrite_original", "-P",
                                         "-Software=", "-EXIF:Software=", "-XMP:CreatorTool="};

// The clearing lists, one row per tag in ExifTool's order: for photos that are not camera-raw,
// and for camera-raw photos, which keep their make, model, serial number, colour calibration
// and lens maker. Each ends with the metadata-date clears, then the date clears in its order.
// clang-format off
constexpr std::string_view kClearsFull[] = {
    "-Make=", "-EXIF:Make=",
    "-Model=", "-EXIF:Model=",
    "-UniqueCameraModel=", "-EXIF:UniqueCameraModel=",
    "-LensModel=", "-EXIF:LensModel=", "-XMP:Lens=",
    "-LensManufacturer=", "-EXIF:LensManufacturer=", "-XMP:LensManufacturer=",
    "-LensMake=", "-EXIF:LensMake=", "-XMP:LensMake=",
    "-LensInfo=", "-EXIF:LensInfo=",
    "-DNGLensInfo=", "-EXIF:DNGLensInfo=",
    "-LensSerialNumber=", "-EXIF:LensSerialNumber=",
    "-FocalLength=", "-EXIF:FocalLength=",
    "-FocalLengthIn35mmFormat=", "-EXIF:FocalLengthIn35mmFormat=",
    "-MaxApertureValue=", "-EXIF:MaxApertureValue=",
    "-ExposureTime=", "-EXIF:ExposureTime=",
    "-ShutterSpeedValue=", "-EXIF:ShutterSpeedValue=",
    "-FNumber=", "-EXIF:FNumber=",
    "-ApertureValue=", "-EXIF:ApertureValue=",
    "-ExposureProgram=", "-EXIF:ExposureProgram=",
    "-ExposureMode=", "-EXIF:ExposureMode=",
    "-ExposureCompensation=", "-EXIF:ExposureCompensation=",
    "-BrightnessValue=", "-EXIF:BrightnessValue=",
    "-LightValue=",
    "-ISO=", "-EXIF:ISO=",
    "-SensitivityType=", "-EXIF:SensitivityType=",
    "-RecommendedExposureIndex=", "-EXIF:RecommendedExposureIndex=",
    "-WhiteBalance=", "-EXIF:WhiteBalance=",
    "-LightSource=", "-EXIF:LightSource=",
    "-CalibrationIlluminant1=", "-EXIF:CalibrationIlluminant1=",
    "-CalibrationIlluminant2=", "-EXIF:CalibrationIlluminant2=",
    "-ColorSpace=", "-EXIF:ColorSpace=",
    "-ColorMatrix1=", "-EXIF:ColorMatrix1=",
    "-ColorMatrix2=", "-EXIF:ColorMatrix2=",
    "-AsShotNeutral=", "-EXIF:AsShotNeutral=",
    "-MeteringMode=", "-EXIF:MeteringMode=",
    "-Flash=", "-EXIF:Flash=",
    "-SceneCaptureType=", "-EXIF:SceneCaptureType=",
    "-SerialNumber=", "-EXIF:SerialNumber=",
    "-OffsetTime=", "-EXIF:OffsetTime=",
    "-OffsetTimeOriginal=", "-EXIF:OffsetTimeOriginal=",
    "-OffsetTimeDigitized=", "-EXIF:OffsetTimeDigitized=",
    "-SubSecCreateDate=", "-EXIF:SubSecCreateDate=",
    "-SubSecDateTimeOriginal=", "-EXIF:SubSecDateTimeOriginal=",
    "-SubSecModifyDate=", "-EXIF:SubSecModifyDate=",
    "-MetadataDate=", "-XMP:MetadataDate=",
    "-CreateDate=", "-EXIF:CreateDate=", "-XMP:CreateDate=",
    "-DateTimeOriginal=", "-EXIF:DateTimeOriginal=", "-XMP:DateTimeOriginal=",
    "-DateTimeDigitized=", "-EXIF:DateTimeDigitized=",
    "-ModifyDate=", "-EXIF:ModifyDate=", "-XMP:ModifyDate=",
};
constexpr std::string_view kClearsRaw[] = {
    "-UniqueCameraModel=", "-EXIF:UniqueCameraModel=",
    "-LensModel=", "-EXIF:LensModel=", "-XMP:Lens=",
    "-LensMake=", "-EXIF:LensMake=", "-XMP:LensMake=",
    "-LensInfo=", "-EXIF:LensInfo=",
    "-DNGLensInfo=", "-EXIF:DNGLensInfo=",
    "-LensSerialNumber=", "-EXIF:LensSerialNumber=",
    "-FocalLength=", "-EXIF:FocalLength=",
    "-FocalLengthIn35mmFormat=", "-EXIF:FocalLengthIn35mmFormat=",
    "-MaxApertureValue=", "-EXIF:MaxApertureValue=",
    "-ExposureTime=", "-EXIF:ExposureTime=",
    "-ShutterSpeedValue=", "-EXIF:ShutterSpeedValue=",
    "-FNumber=", "-EXIF:FNumber=",
    "-ApertureValue=", "-EXIF:ApertureValue=",
    "-ExposureCompensation=", "-EXIF:ExposureCompensation=",
    "-ExposureMode=", "-EXIF:ExposureMode=",
    "-ExposureProgram=", "-EXIF:ExposureProgram=",
    "-BrightnessValue=", "-EXIF:BrightnessValue=",
    "-LightValue=",
    "-ISO=", "-EXIF:ISO=",
    "-SensitivityType=", "-EXIF:SensitivityType=",
    "-RecommendedExposureIndex=", "-EXIF:RecommendedExposureIndex=",
    "-WhiteBalance=", "-EXIF:WhiteBalance=",
    "-LightSource=", "-EXIF:LightSource=",
    "-MeteringMode=", "-EXIF:MeteringMode=",
    "-Flash=", "-EXIF:Flash=",
    "-SceneCaptureType=", "-EXIF:SceneCaptureType=",
    "-OffsetTime=", "-EXIF:OffsetTime=",
    "-OffsetTimeOriginal=", "-EXIF:OffsetTimeOriginal=",
    "-OffsetTimeDigitized=", "-EXIF:OffsetTimeDigitized=",
    "-SubSecCreateDate=", "-EXIF:SubSecCreateDate=",
    "-SubSecDateTimeOriginal=", "-EXIF:SubSecDateTimeOriginal=",
    "-SubSecModifyDate=", "-EXIF:SubSecModifyDate=",
    "-MetadataDate=", "-XMP:MetadataDate=",
    "-XMP:CreateDate=", "-XMP:DateTimeOriginal=", "-XMP:ModifyDate=",
    "-CreateDate=", "-EXIF:CreateDate=",
    "-DateTimeOriginal=", "-EXIF:DateTimeOriginal=",
    "-DateTimeDigitized=", "-EXIF:DateTimeDigitized=",
    "-ModifyDate=", "-EXIF:ModifyDate=",
};
// clang-format on

// The tags of a date-only write: those the record's date goes into, and nothing else.
constexpr std::string_view kDateTags[] = {
    "DateTimeOriginal",  "EXIF:DateTimeOriginal", "CreateDate",     "ModifyDate",
    "DateTimeDigitized", "XMP:DateTimeOriginal",  "XMP:CreateDate", "XMP:ModifyDate"};

// The erase tail: the film's tags, with the stock keywords taken out of the keyword list
// between the source tags and the XMP-grainledger ones (the user's own keywords stay).
constexpr std::string_view kEraseSourceTags[] = {
    "-IPTC:Source=", "-XMP:Source=", "-IPTC:SourceType=", "-XMP:SourceType="};
constexpr std::string_view kEraseFilmTags[] = {
    "-XMP-grainledger:StockType=", "-XMP-grainledger:FilmManufacturer=",
    "-XMP-grainledger:FilmName=",  "-XMP-grainledger:FilmFormat=",
    "-XMP-grainledger:ISO=",       "-XMP-grainledger:StockKeyword="};

constexpr std::string_view kIsoClears[] = {"-EXIF:ISO=", "-ISO="};
constexpr std::string_view kLensClears[] = {
    "-EXIF:LensModel=", "-XMP:Lens=", "-EXIF:LensSerialNumber=", "-EXIF:FocalLengthIn35mmFormat="};

template <class List>
void append(std::vector<std::string>& out, const List& list) {
  for (auto item : list) out.emplace_back(item);
}

// The leading arguments and the clearing list for the photo.
std::vector<std::string> clears(bool raw) {
  std::vector<std::string> out;
  append(out, kLeading);
  if (raw) {
    append(out, kClearsRaw);
  } else {
    append(out, kClearsFull);
  }
  return out;
}

// ---- the 35 mm key ------------------------------------------------------------------------

constexpr std::string_view kTimesSign = "\xC3\x97";  // U+00D7

// ---- running ------------------------------------------------------------------------------

std::string perf(const std::string& label, Clock::time_point since) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
  return label + " took " + std::to_string(ms) + "ms";
}

// ExifTool given a folder tags every image inside it, and given a FIFO it waits forever: only
// a regular file goes to it (a path that is not there is answered in ExifTool's words).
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

// What a pass over the photos does with one that fails: the write stops there, the full
// erase tells standard error and the debug log and goes on, the erase of the program's own
// tags goes on quietly. A start failure of ExifTool ends every pass.
enum class OnFailure { kStop, kReport, kSkip };

struct Pass {
  OnFailure on_failure;
  bool start_failure_names_photo;
  // The write goes into a new file beside the photo, which replaces it only when whole: a
  // value ExifTool refused leaves the photo as it was (exiftool::PhotoRewrite).
  bool rewrites_whole;
  // The run's arguments after the namespace configuration, the photo's path last.
  std::function<std::vector<std::string>(const std::filesystem::path& photo)> args;
  // When set, photo i is made anew from source i (a rewriting pass only).
  const std::vector<std::string>* sources = nullptr;
  // Called before a photo is looked at, and after it was written; a pass may go without.
  std::function<void(std::size_t index, const std::filesystem::path& photo)> begin = {};
  std::function<void(std::size_t index)> done = {};
  // A photo that the run left byte for byte as it was counts as a failure, and keeps its file
  // (an erase that erased nothing did not erase the photo's tags).
  bool unchanged_is_failure = false;
  // Told why each photo failed, for a pass whose answer names the reasons.
  std::function<void(const std::string& reason)> failed = {};
};

// A photo that failed, as the pass treats it; true when the pass ends here. A stopping pass
// logs the text with the run's streams beside it.
bool photo_failed(const App& app, const Pass& pass, const std::string& text,
                  const exiftool::RunOutput* output) {
  if (pass.failed) pass.failed(text);
  switch (pass.on_failure) {
    case OnFailure::kStop:
      if (output) {
        app.log_lines({{kError, text},
                       {kDebug, kStdoutLine + output->stdout_text()},
                       {kDebug, kStderrLine + output->stderr_text()}});
      } else {
        app.log_lines({{kError, text}});
      }
      return true;
    case OnFailure::kReport:
      write_stderr_line(text);
      app.log(kError, text);
      return false;
    case OnFailure::kSkip:
      return false;
  }
  return false;
}

// The file a photo's write replaces, opened once (fs::open_photo: a link written through, a
// dangling link, a loop or a link someone else may have put in a shared folder refused); its
// path is the page's path resolved when nothing is there and nothing is made from a source,
// the name the answer that it is missing gives.
Result<fs::OpenedPhoto> photo_to_write(const std::string& page_path, bool from_source) {
  auto opened = fs::open_photo(absolute_photo_path(page_path));
  if (!opened) return opened.failure();
  if (!opened->target.exists && !from_source) opened->target.path = resolve_photo_path(page_path);
  return opened;
}

// One ExifTool run per photo, in order; answers how many succeeded.
Result<std::uint64_t> each_photo(const App& app, const exiftool::Tool& tool,
                                 const std::vector<std::string>& photo_paths, const Pass& pass) {
  std::uint64_t succeeded = 0;
  for (std::size_t index = 0; index < photo_paths.size(); ++index) {
    std::optional<std::filesystem::path> source;
    if (pass.sources) source = resolve_photo_path((*pass.sources)[index]);
    auto chosen = photo_to_write(photo_paths[index], source.has_value());
    const auto photo = chosen ? chosen->target.path : resolve_photo_path(photo_paths[index]);
    const std::string shown = exiftool::path_text(photo);
    if (pass.begin) pass.begin(index, photo);
    // A photo that is not a file is named as such before the target is chosen.
    Result<void> usable = check_photo(resolve_photo_path(photo_paths[index]));
    if (usable && !chosen) usable = chosen.failure();
    if (usable && source) usable = check_photo(*source);
    std::optional<fs::OpenedPhoto> source_file;
    if (usable && source) {
      auto opened = fs::open_photo(absolute_photo_path((*pass.sources)[index]));
      if (opened) source_file = std::move(opened).value();
      if (!opened) usable = opened.failure();
    }
    if (!usable) {
      if (photo_failed(app, pass, usable.error(), nullptr)) return usable.failure();
      continue;
    }
    std::optional<exiftool::PhotoRewrite> rewrite;
    if (pass.rewrites_whole && source_file) {
      rewrite.emplace(std::move(chosen).value(), std::move(*source_file));
    } else if (pass.rewrites_whole) {
      rewrite.emplace(std::move(chosen).value());
    }
    if (auto made = rewrite ? rewrite->create_new_file() : Result<void>{}; !made) {
      if (photo_failed(app, pass, made.error(), nullptr)) return made.failure();
      continue;
    }
    Result<std::vector<std::string>> args =
        rewrite ? rewrite->args(pass.args(photo)) : Result(pass.args(photo));
    if (!args) return args.failure();  // a pass whose list cannot be written whole
    auto output = rewrite ? rewrite->run(tool, *args) : tool.run(*args);
    if (!output) {
      const std::string text =
          kStartFailed +
          (pass.start_failure_names_photo ? std::string(kForPhoto) + shown : std::string()) + ": " +
          output.error();
      if (pass.on_failure == OnFailure::kStop) app.log_lines({{kError, text}});
      return fail(text);
    }
    std::optional<std::string> refused;
    if (!output->ok()) {
      // A disk that filled under ExifTool's new file is said as the program's own writes say it.
      if (rewrite) refused = rewrite->out_of_space();
      if (!refused) refused = kErrorFor + shown + ": " + exiftool::failure_text(*output);
    } else if (auto warned = rewrite ? exiftool::value_warnings(*output) : std::nullopt) {
      // A value ExifTool could not take would leave its tag unwritten while the run succeeds:
      // the new file is dropped and the photo stays as it was.
      refused = kWarningFor + shown + ": " + *warned;
    } else if (rewrite) {
      Result<bool> unchanged = false;
      if (pass.unchanged_is_failure) unchanged = rewrite->leaves_photo_as_it_was();
      if (!unchanged) {
        refused = unchanged.error();
      } else if (*unchanged) {
        refused = fill(kLeftAsItWas, shown);
      } else if (auto replaced = rewrite->commit_if_whole(*output, *args); !replaced) {
        refused = replaced.error();
      }
    }
    if (refused) {
      if (photo_failed(app, pass, *refused, &*output)) return fail(*refused);
      continue;
    }
    ++succeeded;
    if (pass.done) pass.done(index);
  }
  return succeeded;
}

// The leading arguments of a date-only write: no clears, so every other tag stays.
std::vector<std::string> dates_head() {
  return std::vector<std::string>(std::begin(kLeading), std::begin(kLeading) + 2);
}

// The record's date tags alone, for a date-only write.
std::vector<std::string> date_tag_args(const PhotoMetadata& record) {
  std::vector<std::string> out;
  if (!record.date_time_original) return out;
  for (auto tag : kDateTags)
    out.push_back("-" + std::string(tag) + "=" + *record.date_time_original);
  return out;
}

// `head`, the tag arguments, then the photo.
std::vector<std::string> with_tags(std::vector<std::string> head,
                                   const std::vector<std::string>& tags,
                                   const std::filesystem::path& photo) {
  head.insert(head.end(), tags.begin(), tags.end());
  head.push_back(photo.string());
  return head;
}

// The keywords a film's stock type may have left in a photo: the built-in film types and the
// user's own from the custom configuration. A configuration that cannot be read (or a store
// left poisoned) takes nothing from the write: the built-in types are still known.
std::vector<std::string> known_stock_keywords(const App& app) {
  std::string config;
  if (auto store = app.storage().lock()) {
    if (auto text = presets::read_custom_config(**store)) config = std::move(text).value();
  }
  return models::stock_keywords(config);
}

// ExifTool for runs with `args`, with the namespace configuration only when they name the
// group; or the locator's or the configuration's text.
Result<exiftool::Tool> tool_for(const App& app, const std::vector<std::string>& args) {
  const auto places = exiftool::places_of(app);
  auto program = exiftool::find(places);
  if (!program) return program.failure();
  return exiftool::tool_for(*program, places, args);
}

Result<std::uint64_t> write_metadata(App& app, const std::vector<std::string>& photo_paths,
                                     const PhotoMetadata& record, bool dates_only,
                                     const std::optional<std::vector<std::string>>& sources) {
  const auto started = Clock::now();
  const std::string total = std::to_string(photo_paths.size());
  app.log_lines(
      {{kInfo, fill(kStartingWrite, total)}, {kDebug, kMetadataLine + models::debug_form(record)}});
  if (sources && sources->size() != photo_paths.size()) {
    const std::string text = fill(kSourcesMismatch, std::to_string(sources->size()), total);
    app.log_lines({{kError, text}});
    return fail(text);
  }
  // ExifTool reads "abc" as hex, "1e3" up to the "e" and "4,000" up to the comma, clamps what
  // its tag cannot hold, and writes the result without a warning; a NUL would cut the value
  // short at the process boundary. Such a record goes to no photo. A date-only write takes
  // nothing but the date from the record.
  PhotoMetadata dates;
  dates.date_time_original = record.date_time_original;
  auto written_record = models::written_form(dates_only ? dates : record);
  if (!written_record) {
    app.log_lines({{kError, written_record.error()}});
    return written_record.failure();
  }

  const auto places = exiftool::places_of(app);
  auto program = exiftool::find(places);
  if (!program) {
    const std::string text = exiftool::not_found_text(program.error());
    app.log_lines({{kError, text}});
    return fail(text);
  }
  app.log_lines({{kInfo, kUsingAt + exiftool::path_text(*program)}});
  const std::vector<std::string> tags =
      dates_only ? date_tag_args(*written_record)
                 : models::to_exiftool_args(*written_record, known_stock_keywords(app));
  auto tool = exiftool::tool_for(*program, places, tags);
  if (!tool) {
    app.log_lines({{kError, tool.error()}});
    return tool.failure();
  }

  Clock::time_point photo_started;
  Pass pass{OnFailure::kStop, true, true, [&](const std::filesystem::path& photo) {
              app.log_lines({{kDebug, kArgsLine + models::debug_list(tags)}});
              return with_tags(dates_only ? dates_head() : clears(is_camera_raw(photo)), tags,
                               photo);
            }};
  if (sources) pass.sources = &*sources;
  pass.begin = [&](std::size_t index, const std::filesystem::path& photo) {
    photo_started = Clock::now();
    const bool raw = is_camera_raw(photo);
    app.log_lines({{kDebug, "Processing photo " + std::to_string(index + 1) + "/" + total + ": " +
                                exiftool::path_text(photo)},
                   {kDebug, dates_only ? kDatesOnlyNote
                            : raw      ? kRawNote
                                       : kClearNote}});
  };
  pass.done = [&](std::size_t index) {
    app.log_lines({{kPerf, perf(fill(kPhotoLabel, std::to_string(index + 1)), photo_started)}});
  };
  auto written = each_photo(app, *tool, photo_paths, pass);
  if (!written) return written;
  app.log_lines({{kInfo, "Metadata write completed: " + std::to_string(*written) + "/" + total +
                             " photos successful"},
                 {kPerf, perf(kTotalLabel, started)}});
  return written;
}

Result<ClearAnswer> clear_all_metadata(App& app, const std::vector<std::string>& photo_paths) {
  const std::vector<std::string> stock_keywords = known_stock_keywords(app);
  auto tool = tool_for(app, clear_all_args(stock_keywords, {}));
  if (!tool) return tool.failure();
  // Erased through a new file like a write: the photo keeps its attributes and every name,
  // and a kill leaves nothing of ExifTool's beside it.
  Pass pass{OnFailure::kReport, true, true, [&](const std::filesystem::path& photo) {
              return clear_all_args(stock_keywords, photo);
            }};
  pass.unchanged_is_failure = true;
  // The page keeps the photos that were not cleared and tells the user why, in these words.
  ClearAnswer answer;
  std::size_t current = 0;
  pass.begin = [&](std::size_t index, const std::filesystem::path&) { current = index; };
  pass.failed = [&](const std::string& reason) {
    answer.failures.push_back({photo_paths[current], reason});
  };
  auto cleared = each_photo(app, *tool, photo_paths, pass);
  if (!cleared) return cleared.failure();
  answer.cleared = *cleared;
  return answer;
}

Result<std::uint64_t> clear_grainledger_metadata(App& app,
                                                 const std::vector<std::string>& photo_paths,
                                                 bool include_iso, bool include_lens) {
  auto tool = tool_for(app, clear_grainledger_args(include_iso, include_lens, {}));
  if (!tool) return tool.failure();
  Pass pass{OnFailure::kSkip, false, true, [&](const std::filesystem::path& photo) {
              return clear_grainledger_args(include_iso, include_lens, photo);
            }};
  pass.unchanged_is_failure = true;
  return each_photo(app, *tool, photo_paths, pass);
}

}  // namespace

std::vector<std::string> write_args(const PhotoMetadata& record,
                                    std::span<const std::string> stock_keywords,
                                    const std::filesystem::path& photo) {
  return with_tags(clears(is_camera_raw(photo)), models::to_exiftool_args(record, stock_keywords),
                   photo);
}

std::vector<std::string> write_dates_args(const PhotoMetadata& record,
                                          const std::filesystem::path& photo) {
  return with_tags(dates_head(), date_tag_args(record), photo);
}

std::vector<std::string> clear_all_args(std::span<const std::string> stock_keywords,
                                        const std::filesystem::path& photo) {
  auto out = clears(is_camera_raw(photo));
  append(out, kEraseSourceTags);
  // For a photo tagged before it recorded its stock keyword: each known keyword as this
  // program writes it (cut to IPTC's limit) and as earlier versions did. The erase writes no
  // IPTC text, so the photo's character set stays as it is: ExifTool reads its keywords in it
  // to compare them.
  std::vector<std::string> taken_out;
  for (const std::string& keyword : stock_keywords) {
    for (std::string& form : models::iptc::keyword_forms(keyword)) {
      if (std::find(taken_out.begin(), taken_out.end(), form) != taken_out.end()) continue;
      taken_out.push_back(std::move(form));
    }
  }
  append(out, models::iptc::take_out_stock_keywords(taken_out));
  append(out, kEraseFilmTags);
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
  for (const auto& entry : models::crop_factors()) {
    if (entry.key == key) factor = entry.factor;
  }
  const double rounded = std::round(focal_length * factor);
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

void register_metadata_commands(CommandTable& table) {
  // The two read the user's film types from the custom configuration, in the store.
  table.add("write_metadata", Mode::kAsync, kStorage,
            std::make_tuple(path_arg<std::vector<std::string>>("photoPaths"),
                            arg<PhotoMetadata>("metadata"), arg<std::optional<bool>>("datesOnly"),
                            path_arg<std::optional<std::vector<std::string>>>("sourcePaths")),
            [](App& app, std::vector<std::string> paths, PhotoMetadata record,
               std::optional<bool> dates_only, std::optional<std::vector<std::string>> sources) {
              return write_metadata(app, paths, record, dates_only.value_or(false), sources);
            });
  table.add(
      "clear_all_metadata", Mode::kAsync, kStorage,
      std::make_tuple(path_arg<std::vector<std::string>>("photoPaths")),
      [](App& app, std::vector<std::string> paths) { return clear_all_metadata(app, paths); });
  table.add("clear_grainledger_metadata", Mode::kAsync, kNone,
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
