// The tag mapping of a photo's metadata and its debug form.
#include "models/photo_metadata.h"

#include <algorithm>

#include "core/text/text.h"
#include "models/film_types.h"
#include "models/iptc_text.h"
#include "models/number_text.h"

namespace gl::models {
namespace {

constexpr const char* kSoftware = "GrainLedger v1.0";

// Text here comes from JSON and is valid UTF-8. The comparison and the raised first letters
// keep the letter-category case rule they have always had (see lower_case_letters).
std::string normalised(std::string_view text) {
  return text::lower_case_letters(text::trim_white_space(text));
}

// The model as written: the make is put in front unless the model already begins with it.
std::string model_value(const PhotoMetadata& r) {
  if (!r.camera_make) return *r.camera_model;
  const std::string make = normalised(*r.camera_make);
  const std::string model = normalised(*r.camera_model);
  if (model.compare(0, make.size(), make) == 0) return *r.camera_model;
  return *r.camera_make + " " + *r.camera_model;
}

// "medium_format" -> "Medium Format": words split at white space, first letters raised.
std::string source_type(std::string_view format) {
  std::string spaced(format);
  for (char& c : spaced) {
    if (c == '_') c = ' ';
  }
  std::string out;
  for (const std::string& word : text::split_white_space(spaced)) {
    const std::size_t first = text::decode_utf8(word, 0).length;
    // A NUL raises to nothing, so a word of one NUL is no word.
    const std::string raised =
        text::upper_case_letters(std::string_view(word).substr(0, first)) + word.substr(first);
    if (raised.empty()) continue;
    if (!out.empty()) out += ' ';
    out += raised;
  }
  return out;
}

class Args {
 public:
  void add(std::string_view tag, std::string_view value) {
    out_.push_back("-" + std::string(tag) + "=" + std::string(value));
  }
  // Every tag with the value, or emptied when there is none.
  void set_or_empty(std::initializer_list<std::string_view> tags,
                    const std::optional<std::string>& value) {
    for (auto tag : tags) add(tag, value ? std::string_view(*value) : std::string_view());
  }
  // Every tag with the value, and nothing at all when there is none.
  void set_if(std::initializer_list<std::string_view> tags,
              const std::optional<std::string>& value) {
    if (!value) return;
    for (auto tag : tags) add(tag, *value);
  }
  // An argument that is whole already (an option, its value, a copy).
  void add_whole(std::string arg) { out_.push_back(std::move(arg)); }
  std::vector<std::string> take() { return std::move(out_); }

 private:
  std::vector<std::string> out_;
};

// "Kodak Portra 400": the maker, and the film's name after it when there is one.
std::optional<std::string> source(const PhotoMetadata& r) {
  if (!r.film_manufacturer) return std::nullopt;
  return r.film_name ? *r.film_manufacturer + " " + *r.film_name : *r.film_manufacturer;
}

// An aperture as its APEX tag takes it: emptied below f/1 (apex_f_number).
std::optional<std::string> apex(const std::optional<std::string>& f_number) {
  if (!f_number) return std::nullopt;
  return apex_f_number(*f_number);
}

// The keyword of a stock type: a built-in type's own label, whatever label the caller sent
// (one of its own would be a keyword no later write knows to take out), else the label sent,
// else the type itself.
std::optional<std::string> stock_keyword(const PhotoMetadata& r) {
  if (!r.film_stock_type) return std::nullopt;
  if (auto label = built_in_film_type_label(*r.film_stock_type)) return std::string(*label);
  return r.film_stock_type_label ? *r.film_stock_type_label : *r.film_stock_type;
}

// The keywords of a photo are the user's, but for the one its film's stock type adds: every
// form of every stock keyword an earlier tagging may have left is taken out, the film's own
// among them and the type the photo itself records, then the film's own is added once, so
// that it is never doubled however often the photo is tagged. The list is made again in UTF-8
// with the rest of the photo's IPTC (iptc::copy_own_iptc_as_utf8_with_keywords); the keyword
// is cut to IPTC's limit here, as the take-out cuts it, so that a long one matches the next
// time.
std::vector<std::string> iptc_args(const PhotoMetadata& r,
                                   std::span<const std::string> stock_keywords) {
  std::optional<std::string> keyword = stock_keyword(r);
  if (keyword && keyword->empty()) keyword.reset();
  std::vector<std::string> taken_out;
  auto take_out = [&](std::string_view k) {
    for (std::string& form : iptc::keyword_forms(k)) {
      if (std::find(taken_out.begin(), taken_out.end(), form) == taken_out.end())
        taken_out.push_back(std::move(form));
    }
  };
  for (const std::string& known : stock_keywords) take_out(known);
  if (keyword) {
    take_out(*keyword);
    keyword = iptc::cut(*keyword, iptc::kKeywordBytes);
  }
  return iptc::copy_own_iptc_as_utf8_with_keywords(taken_out, keyword);
}

}  // namespace

std::vector<std::string> to_exiftool_args(const PhotoMetadata& r,
                                          std::span<const std::string> stock_keywords) {
  Args a;
  a.add("Software", kSoftware);
  a.add("EXIF:Software", kSoftware);
  a.add("XMP:CreatorTool", kSoftware);

  a.set_or_empty({"Make", "EXIF:Make"}, r.camera_make);
  a.set_or_empty({"Model", "EXIF:Model", "UniqueCameraModel", "EXIF:UniqueCameraModel"},
                 r.camera_model ? std::optional<std::string>(model_value(r)) : std::nullopt);
  a.set_or_empty({"EXIF:SerialNumber"}, r.camera_serial);
  a.set_or_empty({"LensModel", "EXIF:LensModel", "XMP:Lens"}, r.lens_name);
  a.set_or_empty({"LensManufacturer", "EXIF:LensManufacturer", "XMP:LensManufacturer", "LensMake",
                  "EXIF:LensMake", "XMP:LensMake"},
                 r.lens_manufacturer);
  a.set_or_empty({"LensSerialNumber", "EXIF:LensSerialNumber"}, r.lens_serial);
  a.set_or_empty({"FocalLength"}, r.focal_length);
  a.set_or_empty({"FocalLengthIn35mmFormat", "EXIF:FocalLengthIn35mmFormat"}, r.focal_length_35mm);
  a.set_or_empty({"MaxApertureValue"}, apex(r.max_aperture));

  // The film's tags are set or emptied on every write, as the camera's and the lens's are, so
  // that a photo tagged again names its new film alone.
  for (std::string& arg : iptc_args(r, stock_keywords)) a.add_whole(std::move(arg));
  const std::optional<std::string> film_source = source(r);
  a.set_or_empty({"IPTC:Source"}, film_source ? std::optional<std::string>(
                                                    iptc::cut(*film_source, iptc::kSourceBytes))
                                              : std::nullopt);
  a.set_or_empty({"XMP:Source"}, film_source);
  a.set_or_empty(
      {"IPTC:SourceType", "XMP:SourceType"},
      r.film_format ? std::optional<std::string>(source_type(*r.film_format)) : std::nullopt);
  a.set_or_empty({"ISO", "EXIF:ISO"}, r.film_iso);
  a.set_or_empty({"XMP-grainledger:StockType"}, r.film_stock_type);
  a.set_or_empty({"XMP-grainledger:FilmManufacturer"}, r.film_manufacturer);
  a.set_or_empty({"XMP-grainledger:FilmName"}, r.film_name);
  a.set_or_empty({"XMP-grainledger:FilmFormat"}, r.film_format);
  a.set_or_empty({"XMP-grainledger:ISO"}, r.film_iso);
  a.set_if({"DateTimeOriginal", "EXIF:DateTimeOriginal", "CreateDate", "ModifyDate",
            "DateTimeDigitized", "XMP:DateTimeOriginal", "XMP:CreateDate", "XMP:ModifyDate"},
           r.date_time_original);
  a.set_if({"ShutterSpeed", "EXIF:ExposureTime"}, r.shutter_speed);
  a.set_if({"ApertureValue"}, apex(r.aperture_value));
  a.set_if({"EXIF:FNumber"}, r.aperture_value);
  a.set_if({"ExposureCompensation", "EXIF:ExposureCompensation"}, r.exposure_compensation);
  a.set_if({"MeteringMode", "EXIF:MeteringMode"}, r.metering_mode);
  a.set_if({"ExposureMode", "EXIF:ExposureMode"}, r.exposure_mode);
  a.set_if({"WhiteBalance", "EXIF:WhiteBalance"}, r.white_balance);
  a.set_if({"Flash", "EXIF:Flash"}, r.flash_mode);
  return a.take();
}

std::string debug_quoted(std::string_view text) {
  return text::quoted(text, text::Escapes::kUnprintable);
}

std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quoted(items[i]);
  }
  return out + "]";
}

std::string debug_form(const PhotoMetadata& record) {
  std::string out = std::string(json::Record<PhotoMetadata>::kName) + " { ";
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (!first) out += ", ";
              first = false;
              const auto& value = record.*(f.member);
              out += std::string(f.name) + ": " +
                     (value ? "Some(" + debug_quoted(*value) + ")" : std::string("None"));
            }(),
            ...);
      },
      json::Record<PhotoMetadata>::fields());
  return out + " }";
}

}  // namespace gl::models
