// Companion data files (".gldata"): the records of one roll, frame by frame, as a producer such
// as a mobile logging app writes them. Read only; the program never writes one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/json_record.h"
#include "core/result.h"

namespace gl::models {

struct GlDataCamera {
  std::string make;
  std::string model;
  std::optional<std::string> serial;
};

struct GlDataLens {
  std::string name;
  std::string focal_length;
  std::optional<std::string> focal_length_35mm;
  std::optional<std::string> max_aperture;
};

struct GlDataFilm {
  std::string manufacturer;
  std::string type;
  std::string iso;
};

struct GlDataExif {
  std::string date_time_original;
  std::string exposure_time;
  std::string f_number;
  std::string exposure_compensation;
  std::string flash;
  std::optional<std::string> user_comment;
};

struct GlDataGps {
  std::string latitude;
  std::string latitude_ref;
  std::string longitude;
  std::string longitude_ref;
};

struct GlDataRecord {
  GlDataCamera camera;
  GlDataLens lens;
  GlDataFilm film;
  GlDataExif exif;
  std::optional<GlDataGps> gps;
};

struct GlDataFile {
  std::string version;
  std::string exported;
  std::string source;
  std::vector<GlDataRecord> records;
};

/// Reads a whole companion data document. Every leaf must be a JSON string (nothing is
/// converted), unknown members are skipped at every level, each member may appear once, and
/// each record may also be given as an array of all its values in order. Error: the first
/// fault with its position, e.g. "missing field `records` at line 5 column 1" or
/// "invalid type: integer `400`, expected a string at line 9 column 17".
Result<GlDataFile> read_gldata(std::string_view text);

}  // namespace gl::models

template <>
struct gl::json::Record<gl::models::GlDataCamera> {
  using T = gl::models::GlDataCamera;
  static constexpr std::string_view kName = "GlDataCamera";
  static constexpr auto fields() {
    return std::make_tuple(field("make", &T::make), field("model", &T::model),
                           field("serial", &T::serial));
  }
};

template <>
struct gl::json::Record<gl::models::GlDataLens> {
  using T = gl::models::GlDataLens;
  static constexpr std::string_view kName = "GlDataLens";
  static constexpr auto fields() {
    return std::make_tuple(field("name", &T::name), field("focal_length", &T::focal_length),
                           field("focal_length_35mm", &T::focal_length_35mm),
                           field("max_aperture", &T::max_aperture));
  }
};

template <>
struct gl::json::Record<gl::models::GlDataFilm> {
  using T = gl::models::GlDataFilm;
  static constexpr std::string_view kName = "GlDataFilm";
  static constexpr auto fields() {
    return std::make_tuple(field("manufacturer", &T::manufacturer), field("type", &T::type),
                           field("iso", &T::iso));
  }
};

template <>
struct gl::json::Record<gl::models::GlDataExif> {
  using T = gl::models::GlDataExif;
  static constexpr std::string_view kName = "GlDataExif";
  static constexpr auto fields() {
    return std::make_tuple(field("date_time_original", &T::date_time_original),
                           field("exposure_time", &T::exposure_time),
                           field("f_number", &T::f_number),
                           field("exposure_compensation", &T::exposure_compensation),
                           field("flash", &T::flash), field("user_comment", &T::user_comment));
  }
};

template <>
struct gl::json::Record<gl::models::GlDataGps> {
  using T = gl::models::GlDataGps;
  static constexpr std::string_view kName = "GlDataGps";
  static constexpr auto fields() {
    return std::make_tuple(field("latitude", &T::latitude), field("latitude_ref", &T::latitude_ref),
                           field("longitude", &T::longitude),
                           field("longitude_ref", &T::longitude_ref));
  }
};

template <>
struct gl::json::Record<gl::models::GlDataRecord> {
  using T = gl::models::GlDataRecord;
  static constexpr std::string_view kName = "GlDataRecord";
  static constexpr auto fields() {
    return std::make_tuple(field("camera", &T::camera), field("lens", &T::lens),
                           field("film", &T::film), field("exif", &T::exif), field("gps", &T::gps));
  }
};

template <>
struct gl::json::Record<gl::models::GlDataFile> {
  using T = gl::models::GlDataFile;
  static constexpr std::string_view kName = "GlDataFile";
  static constexpr auto fields() {
    return std::make_tuple(field("version", &T::version), field("exported", &T::exported),
                           field("source", &T::source), field("records", &T::records));
  }
};
