// validate_gldata and import_gldata: read a companion data file, then one ExifTool run per
// photo with the file's own fixed set of tags.
#include "commands/gldata/gldata.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "commands/exiftool/exiftool.h"
#include "core/files/fs.h"
#include "core/os_error.h"
#include "core/safe_write/write_target.h"
#include "core/text/text.h"
#include "models/iptc_text.h"
#include "models/number_text.h"

namespace gl::gldata {
namespace {

constexpr std::string_view kValidateCommand = "validate_gldata";
constexpr std::string_view kImportCommand = "import_gldata";
constexpr std::string_view kPathKey = "gldataPath";
constexpr std::string_view kPhotosKey = "photoPaths";

constexpr std::string_view kReadFailed = "Failed to read .gldata file: ";
constexpr std::string_view kParseFailed = "Failed to parse .gldata file: ";
constexpr std::string_view kExecuteFailed = "Failed to execute exiftool: ";
constexpr std::string_view kExifToolError = "ExifTool error: ";
constexpr std::string_view kExifToolWarning = "ExifTool warning: ";

std::string mismatch_text(std::size_t records, std::size_t photos) {
  return "Mismatch: " + std::to_string(records) + " records in .gldata but " +
         std::to_string(photos) + " photos selected";
}

std::string success_text(std::size_t written) {
  return "Successfully applied metadata to " + std::to_string(written) + " photos";
}

// Both texts the film is known by in the Source tags: "Kodak Portra 400".
std::string film_text(const models::GlDataFilm& film) {
  return film.manufacturer + " " + film.type + " " + film.iso;
}

// ExifTool's Flash tag is written by number: a text value would only earn a warning and
// leave the tag unwritten while the run still succeeds.
std::string_view flash_value(const std::string& flash) {
  bool not_fired = flash.find("Did not fire") != std::string::npos ||
                   flash.find("No Flash") != std::string::npos;
  return not_fired ? "0" : "1";
}

std::string absolute_path(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = std::filesystem::path(".") / path;
  return absolute.string();
}

}  // namespace

Result<models::GlDataFile> load_gldata(const std::filesystem::path& path) {
  auto text = text::read_text_file(path);
  if (!text) return fail(std::string(kReadFailed) + text.error());
  auto file = models::read_gldata(*text);
  if (!file) return fail(std::string(kParseFailed) + file.error());
  // Every value goes to ExifTool, which reads a number that is not plain as something else
  // and clamps what its tag cannot hold: each record is kept in the form it is written in.
  for (std::size_t i = 0; i < file->records.size(); ++i) {
    auto written = models::written_form(std::move(file->records[i]));
    if (!written) return fail("Record " + std::to_string(i + 1) + ": " + written.error());
    file->records[i] = std::move(written).value();
  }
  return std::move(file).value();
}

Result<std::uint64_t> validate_gldata(const std::string& gldata_path) {
  auto file = load_gldata(gldata_path);
  if (!file) return file.failure();
  return static_cast<std::uint64_t>(file->records.size());
}

std::vector<std::string> record_arguments(const models::GlDataRecord& record,
                                          const std::string& photo) {
  std::vector<std::string> args;
  args.reserve(27);
  args.emplace_back("-overwrite_original");
  args.push_back("-Make=" + record.camera.make);
  args.push_back("-Model=" + record.camera.model);
  if (record.camera.serial) args.push_back("-SerialNumber=" + *record.camera.serial);
  args.push_back("-LensModel=" + record.lens.name);
  args.push_back("-FocalLength=" + record.lens.focal_length);
  if (record.lens.focal_length_35mm) {
    args.push_back("-FocalLengthIn35mmFormat=" + *record.lens.focal_length_35mm);
  }
  const std::string film = film_text(record.film);
  // IPTC in UTF-8, the photo's earlier values carried over unchanged; the source cut to its
  // 32 bytes at a character boundary, where ExifTool would cut a character in two.
  for (std::string& arg : models::iptc::copy_own_iptc_as_utf8()) args.push_back(std::move(arg));
  args.push_back("-IPTC:Source=" + models::iptc::cut(film, models::iptc::kSourceBytes));
  args.push_back("-XMP:Source=" + film);
  const models::GlDataExif& exif = record.exif;
  args.push_back("-DateTimeOriginal=" + exif.date_time_original);
  args.push_back("-CreateDate=" + exif.date_time_original);
  args.push_back("-ShutterSpeedValue=" + exif.exposure_time);
  args.push_back("-ExposureTime=" + exif.exposure_time);
  args.push_back("-FNumber=" + exif.f_number);
  // The APEX tag holds no f-number below 1: an f/0.95 frame leaves it empty.
  args.push_back("-ApertureValue=" + models::apex_f_number(exif.f_number));
  args.push_back("-ExposureCompensation=" + exif.exposure_compensation);
  args.push_back("-Flash#=" + std::string(flash_value(exif.flash)));
  if (exif.user_comment) args.push_back("-UserComment=" + *exif.user_comment);
  if (record.gps) {
    args.push_back("-GPSLatitude=" + record.gps->latitude);
    args.push_back("-GPSLatitudeRef=" + record.gps->latitude_ref);
    args.push_back("-GPSLongitude=" + record.gps->longitude);
    args.push_back("-GPSLongitudeRef=" + record.gps->longitude_ref);
  }
  args.push_back(photo);
  return args;
}

Result<void> apply_record_to_photo(const std::filesystem::path& exiftool,
                                   const models::GlDataRecord& record,
                                   const std::string& photo_path) {
  // An absolute path never starts with "-", so ExifTool cannot take it for an option. The
  // file written is the one fs::open_photo opens: a linked photo's own file, beside
  // which the new one is made, so that the link stays; never a folder, whose images ExifTool
  // would all tag.
  const std::string given = absolute_path(photo_path);
  struct stat info {};
  if (::stat(given.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return fail(fs::not_regular_text(given));
  }
  auto target = fs::open_photo(given);
  if (!target) return target.failure();
  if (!target->target.exists) target->target.path = given;
  const std::string photo = target->target.path.string();
  // The photo is written whole or not at all: a value ExifTool refused leaves it as it was.
  exiftool::PhotoRewrite rewrite(std::move(target).value());
  if (auto made = rewrite.create_new_file(); !made) return made.failure();
  auto args = rewrite.args(record_arguments(record, photo));
  if (!args) return args.failure();
  auto output = rewrite.run(exiftool::Tool{exiftool, {}}, *args);
  if (!output) return fail(std::string(kExecuteFailed) + output.error());
  if (!output->ok()) {
    if (auto full = rewrite.out_of_space()) return fail(*full);
    return fail(std::string(kExifToolError) + exiftool::failure_text(*output));
  }
  if (auto warned = exiftool::value_warnings(*output)) {
    return fail(std::string(kExifToolWarning) + *warned);
  }
  if (auto replaced = rewrite.commit_if_whole(*output, *args); !replaced) return replaced.failure();
  return ok();
}

Result<std::string> import_gldata(const std::string& gldata_path,
                                  const std::vector<std::string>& photo_paths,
                                  const LocateExifTool& locate) {
  auto file = load_gldata(gldata_path);
  if (!file) return file.failure();
  const auto& records = file->records;
  if (records.size() != photo_paths.size()) {
    return fail(mismatch_text(records.size(), photo_paths.size()));
  }
  auto exiftool = locate();
  if (!exiftool) return exiftool.failure();

  std::size_t written = 0;
  std::string failures;
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto applied = apply_record_to_photo(*exiftool, records[i], photo_paths[i]);
    if (applied) {
      ++written;
      continue;
    }
    if (!failures.empty()) failures += '\n';
    failures += "Photo " + std::to_string(i + 1) + ": " + applied.error();
  }
  if (failures.empty()) return success_text(written);
  return fail("Completed with errors:\n" + failures + "\n\nSuccessful: " + std::to_string(written) +
              "/" + std::to_string(records.size()));
}

void register_gldata_commands(CommandTable& table) {
  table.add(std::string(kValidateCommand), Mode::kAsync, kNone, std::make_tuple(path_arg(kPathKey)),
            [](App&, std::string path) { return validate_gldata(path); });
  table.add(std::string(kImportCommand), Mode::kAsync, kNone,
            std::make_tuple(path_arg(kPathKey), path_arg<std::vector<std::string>>(kPhotosKey)),
            [](App& app, std::string path, std::vector<std::string> photos) {
              LocateExifTool locate = [&app] { return exiftool::find(exiftool::places_of(app)); };
              return import_gldata(path, photos, locate);
            });
}

}  // namespace gl::gldata
