// The tag mapping of a photo's metadata and its debug form.
#include "models/photo_metadata.h"

#include "core/text.h"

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
  std::vector<std::string> take() { return std::move(out_); }

 private:
  std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> to_exiftool_args(const PhotoMetadata& r) {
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
  a.set_or_empty({"MaxApertureValue"}, r.max_aperture);

  if (r.film_manufacturer) {
    const std::string source =
        r.film_name ? *r.film_manufacturer + " " + *r.film_name : *r.film_manufacturer;
    a.add("IPTC:Source", source);
    a.add("XMP:Source", source);
  }
  if (r.film_format) {
    const std::string type = source_type(*r.film_format);
    a.add("IPTC:SourceType", type);
    a.add("XMP:SourceType", type);
  }
  a.set_if({"ISO", "EXIF:ISO"}, r.film_iso);
  if (r.film_stock_type) {
    a.add("IPTC:Keywords", r.film_stock_type_label ? *r.film_stock_type_label : *r.film_stock_type);
    a.add("XMP-grainledger:StockType", *r.film_stock_type);
    a.set_if({"XMP-grainledger:FilmManufacturer"}, r.film_manufacturer);
    a.set_if({"XMP-grainledger:FilmName"}, r.film_name);
    a.set_if({"XMP-grainledger:FilmFormat"}, r.film_format);
    a.set_if({"XMP-grainledger:ISO"}, r.film_iso);
  }
  a.set_if({"DateTimeOriginal", "EXIF:DateTimeOriginal", "CreateDate", "ModifyDate",
            "DateTimeDigitized", "XMP:DateTimeOriginal", "XMP:CreateDate", "XMP:ModifyDate"},
           r.date_time_original);
  a.set_if({"ShutterSpeed", "EXIF:ExposureTime"}, r.shutter_speed);
  a.set_if({"ApertureValue", "EXIF:FNumber"}, r.aperture_value);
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
