// What is written into one photo: the PhotoMetadata record, its JSON binding, its one-line
// debug form and its mapping to ExifTool tag arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/json_record.h"

namespace gl::models {

/// Every field is optional text, used exactly as received; an empty text is a value (its
/// tags are emptied), absent is std::nullopt.
struct PhotoMetadata {
  std::optional<std::string> camera_make;
  std::optional<std::string> camera_model;
  std::optional<std::string> camera_serial;
  std::optional<std::string> lens_name;
  std::optional<std::string> lens_manufacturer;
  std::optional<std::string> lens_serial;
  std::optional<std::string> focal_length;
  std::optional<std::string> focal_length_35mm;
  std::optional<std::string> max_aperture;
  std::optional<std::string> film_manufacturer;
  std::optional<std::string> film_name;
  std::optional<std::string> film_format;
  std::optional<std::string> film_iso;
  std::optional<std::string> film_stock_type;
  std::optional<std::string> film_stock_type_label;
  std::optional<std::string> date_time_original;
  std::optional<std::string> shutter_speed;
  std::optional<std::string> aperture_value;
  std::optional<std::string> exposure_compensation;
  std::optional<std::string> metering_mode;
  std::optional<std::string> exposure_mode;
  std::optional<std::string> white_balance;
  std::optional<std::string> flash_mode;

  bool operator==(const PhotoMetadata&) const = default;
};

/// The ExifTool tag arguments of `record`, each one whole argument ("-Make=Nikon"): the three
/// software tags, the camera, lens and film tags (each emptied when its field is absent), then
/// the date and exposure tags of the fields present. The APEX aperture tags are emptied for an
/// f-number below 1 (apex_f_number). IPTC is written in UTF-8, the photo's earlier IPTC values
/// carried over unchanged (iptc::copy_own_iptc_as_utf8_with_keywords, before the film's tags),
/// and IPTC:Source is cut to its 32 bytes at a character boundary. The photo's keyword list
/// keeps what the user put there: the stock keyword the photo records having been written
/// (XMP-grainledger:StockKeyword) and the record's own are taken out of it, or, in a photo
/// tagged before that record, every form (iptc::keyword_forms) of each of `stock_keywords` (the
/// keywords a film's stock type may have left, stock_keywords of film_types.h) and of the
/// record's own, and the two keywords of the stock type the photo records (the type and the
/// page's "Unknown type (…)" of it); then the record's own is added once and recorded: a
/// built-in type's label whatever label the record carries, else its label, else the stock
/// type, cut to IPTC's 64 bytes at a character boundary. Pure; never fails.
std::vector<std::string> to_exiftool_args(const PhotoMetadata& record,
                                          std::span<const std::string> stock_keywords);

/// The one-line debug form: "PhotoMetadata { camera_make: Some(\"Nikon\"), camera_model:
/// None, … }" with the fields in declaration order.
std::string debug_form(const PhotoMetadata& record);

/// `text` in double quotes with the debug escapes: \" \\ \t \r \n \0, and \u{hex} for other
/// characters that do not print on their own (controls, combining marks); the rest unchanged.
std::string debug_quoted(std::string_view text);

/// "[" then each argument as debug_quoted, separated by ", ", then "]".
std::string debug_list(const std::vector<std::string>& items);

}  // namespace gl::models

template <>
struct gl::json::Record<gl::models::PhotoMetadata> {
  using T = gl::models::PhotoMetadata;
  static constexpr std::string_view kName = "PhotoMetadata";
  static constexpr auto fields() {
    return std::make_tuple(
        field("camera_make", &T::camera_make), field("camera_model", &T::camera_model),
        field("camera_serial", &T::camera_serial), field("lens_name", &T::lens_name),
        field("lens_manufacturer", &T::lens_manufacturer), field("lens_serial", &T::lens_serial),
        field("focal_length", &T::focal_length), field("focal_length_35mm", &T::focal_length_35mm),
        field("max_aperture", &T::max_aperture), field("film_manufacturer", &T::film_manufacturer),
        field("film_name", &T::film_name), field("film_format", &T::film_format),
        field("film_iso", &T::film_iso), field("film_stock_type", &T::film_stock_type),
        field("film_stock_type_label", &T::film_stock_type_label),
        field("date_time_original", &T::date_time_original),
        field("shutter_speed", &T::shutter_speed), field("aperture_value", &T::aperture_value),
        field("exposure_compensation", &T::exposure_compensation),
        field("metering_mode", &T::metering_mode), field("exposure_mode", &T::exposure_mode),
        field("white_balance", &T::white_balance), field("flash_mode", &T::flash_mode));
  }
};
