// The tag mapping of a photo's metadata and its debug form.
#include "models/photo_metadata.h"

#include <glib.h>

#include <array>
#include <cstdio>
#include <memory>

#include "core/text.h"

namespace gl::models {
namespace {

constexpr const char* kSoftware = "GrainLedger v1.0";

// Code points of valid UTF-8 text (JSON strings always are).
std::vector<gunichar> code_points(std::string_view text) {
  std::vector<gunichar> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (*p == '\0') {  // glib's validating reader refuses NUL, which JSON text may hold
      out.push_back(0);
      ++p;
      continue;
    }
    out.push_back(g_utf8_get_char_validated(p, end - p));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string encode(gunichar c) {
  char buffer[6];
  return std::string(buffer, g_unichar_to_utf8(c, buffer));
}

std::string trimmed(std::string_view text) {
  const auto points = code_points(text);
  size_t begin = 0, end = points.size();
  while (begin < end && text::is_white_space(points[begin])) ++begin;
  while (end > begin && text::is_white_space(points[end - 1])) --end;
  std::string out;
  for (size_t i = begin; i < end; ++i) out += encode(points[i]);
  return out;
}

std::string unicode_lower(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> lowered(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), g_free);
  return lowered ? std::string(lowered.get()) : std::string(text);
}

std::string unicode_upper(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> raised(
      g_utf8_strup(text.data(), static_cast<gssize>(text.size())), g_free);
  return raised ? std::string(raised.get()) : std::string(text);
}

std::string normalised(std::string_view text) { return unicode_lower(trimmed(text)); }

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
  std::vector<std::string> words;
  std::string word;
  bool first = true;
  for (gunichar c : code_points(spaced)) {
    if (text::is_white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      first = true;
      continue;
    }
    word += first ? unicode_upper(encode(c)) : encode(c);
    first = false;
  }
  if (!word.empty()) words.push_back(std::move(word));
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

// Characters that the debug form shows as \u{…}: those that do not print on their own.
bool needs_escape(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
      return true;
    case G_UNICODE_SPACE_SEPARATOR:
      return c != ' ';
    default:
      return false;
  }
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
  std::string out = "\"";
  for (gunichar c : code_points(text)) {
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (needs_escape(c)) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    } else {
      out += encode(c);
    }
  }
  return out + "\"";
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
