// Writing and leniently reading the lines of the three kinds of preset file.
#include "storage/preset_text.h"

#include <optional>
#include <vector>

#include "core/text/text.h"
#include "storage/preset_kind.h"
#include "storage/stamps.h"
#include "storage/text_lines.h"

namespace gl::storage {
namespace {

// Turns a film, lens or camera preset into text lines and builds one back from such lines. The
// writers and the rule tables share the key constants below, so changing a key changes both sides
// at once and lines already on disk stop matching. Reading runs read_lines with the kind's table
// into a Reading, then settles the name, and finish adds times and id last. as_stored sends a
// preset through its writer and the same table, so a field that lacks a line or a rule is lost
// there unless it is copied over by hand.
constexpr std::string_view kPresetName = "Preset Name";
constexpr std::string_view kCreated = "Created";
constexpr std::string_view kModified = "Modified";
constexpr std::string_view kManufacturer = "Manufacturer";
constexpr std::string_view kFilmName = "Film Name";
constexpr std::string_view kFilmStockType = "Film Stock Type";
constexpr std::string_view kFormat = "Format";
constexpr std::string_view kIso = "ISO";
constexpr std::string_view kIcon = "Icon";
constexpr std::string_view kLensName = "Lens Name";
constexpr std::string_view kModel = "Model";
constexpr std::string_view kFocalMin = "Focal Length Min";
// Aliases are only read, never written: a file that uses one gets the main key the next time its
// preset is written. Both keys set the same field, so if a file holds both, the later line wins.
constexpr std::string_view kFocalMinAlias = "Focal Length";
constexpr std::string_view kFocalMax = "Focal Length Max";
constexpr std::string_view kApertureMax = "Aperture Max";
constexpr std::string_view kApertureMaxAlias = "Max Aperture";
constexpr std::string_view kApertureMin = "Aperture Min";
constexpr std::string_view kLensSerial = "Lens Serial";
constexpr std::string_view kCameraManufacturer = "Camera Manufacturer";
constexpr std::string_view kCameraModel = "Camera Model";
constexpr std::string_view kCameraSerial = "Camera Serial";
constexpr std::string_view kFilmFormatAlias = "Film Format";
constexpr std::string_view kFrameSizes = "Supported Frame Sizes";
constexpr std::string_view kBacks = "Interchangeable Backs";
// Joins the sizes when writing and splits them when reading, so both sides must use this one
// constant. The blank is part of it: "6x6,6x7" is read as a single size.
constexpr std::string_view kFrameSizeSeparator = ", ";
constexpr std::string_view kTrue = "true";
// Compared with the lower-cased value, so these words must stay in lower case.
constexpr std::string_view kTruthy[] = {"true", "yes", "1"};

// ---- writing ------------------------------------------------------------------------------

// A value as its line holds it: a line break inside would start a line of its own.
void blank_line_breaks(std::string& value) {
  // Each character is replaced one for one, so a carriage return and line feed pair becomes two
  // blanks and the length stays the same.
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
}

// Collects the lines of one file in call order; the order of the calls in preset_file_text is
// therefore the order in the file.
class Lines {
 public:
  // Writes the line even for an empty value. Only the value is cleaned of line breaks; the key
  // goes in as given, so it must be one of the constants.
  void add(std::string_view key, std::string_view value) {
    std::string kept(value);
    blank_line_breaks(kept);
    text_ += key;
    text_ += ": ";
    text_ += kept;
    text_ += '\n';
  }
  // An optional text is written only when it holds more than white space, which a reader
  // trims away: an empty one has no line, and reads back absent.
  void add_filled(std::string_view key, const std::optional<std::string>& value) {
    // Trimming only decides whether there is a line. The value itself is written with its outer
    // white space.
    if (value && !text::trim_white_space(*value).empty()) add(key, *value);
  }
  void add_stamps(time::Timestamp created, time::Timestamp modified) {
    add(kCreated, format_stamp(created));
    add(kModified, format_stamp(modified));
  }
  // Moves the text out, so it must be the last call on the object.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// ---- reading ------------------------------------------------------------------------------

template <class T>
struct Reading {
  // What the lines gave, before any fallback. Name and times sit outside the preset as optionals
  // so that a missing line can be told from a given value: an empty name that was read still
  // counts as given and blocks the fallback.
  T preset;
  std::optional<std::string> name;
  std::optional<time::Timestamp> created;
  std::optional<time::Timestamp> modified;
};

template <class T>
struct LineRule {
  std::string_view key;
  // A plain function pointer, so a rule's lambda must not capture anything; all it may change is
  // the Reading passed in.
  void (*apply)(Reading<T>&, std::string_view value);
};

// Lenient by design of the loop: lines that do not split and keys without a rule are passed over,
// so reading never fails. Keys must match exactly, case included. When a key is repeated, the
// later line overwrites the earlier one, stamps included.
template <class T>
Reading<T> read_lines(std::string_view text, const std::vector<LineRule<T>>& rules) {
  Reading<T> out;
  for (std::string_view line : split_lines(text)) {
    auto pair = split_key_value(line);
    if (!pair) continue;
    // The three keys common to all kinds are taken first, so a rule for one of them in a kind's
    // table would never run.
    if (pair->key == kPresetName) {
      out.name = std::string(pair->value);
    } else if (pair->key == kCreated) {
      out.created = parse_stamp(pair->value);
    } else if (pair->key == kModified) {
      out.modified = parse_stamp(pair->value);
    } else {
      for (const auto& rule : rules) {
        if (rule.key == pair->key) {
          rule.apply(out, pair->value);
          break;
        }
      }
    }
  }
  return out;
}

// The file name without its kind prefix and ".txt", underscores read as blanks.
template <class T>
std::string name_from_file_name(std::string_view file_name) {
  // For a film, "film_Night_Walk.txt" loses "film_" and ".txt" and becomes "Night Walk". A missing
  // prefix or suffix is simply not removed, and "film_.txt" gives an empty name.
  std::string_view prefix = PresetTraits<T>::kPrefix;
  if (file_name.starts_with(prefix)) file_name.remove_prefix(prefix.size());
  if (file_name.ends_with(kPresetSuffix)) file_name.remove_suffix(kPresetSuffix.size());
  std::string name(file_name);
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  return name;
}

// Needs the stamps already read, since they are passed on to stamps_for together with the path.
// The id comes from the path alone, so the same file read under another path gets another id.
template <class T>
void finish(Reading<T>& reading, const std::filesystem::path& path) {
  Stamps stamps = stamps_for(path, reading.created, reading.modified);
  reading.preset.created = stamps.created;
  reading.preset.modified = stamps.modified;
  reading.preset.id = text::to_utf8_lossy(path.native());
}

// Yields at least one entry, even for an empty value, which is why the caller tests for that
// first. Empty pieces are kept: "6x6, , 6x7" is cut at 3 and 5 and gives "6x6", "" and "6x7".
std::vector<std::string> split_frame_sizes(std::string_view value) {
  std::vector<std::string> sizes;
  std::size_t start = 0;
  while (true) {
    std::size_t at = value.find(kFrameSizeSeparator, start);
    // Without a further separator the count is npos, which makes substr take the rest of the
    // value.
    std::string_view piece = value.substr(start, at == std::string_view::npos ? at : at - start);
    sizes.emplace_back(text::trim_white_space(piece));
    if (at == std::string_view::npos) break;
    start = at + kFrameSizeSeparator.size();
  }
  return sizes;
}

template <class T>
std::string fallback_name(const T&, std::string_view file_name) {
  return name_from_file_name<T>(file_name);
}
// Overload resolution prefers this plain function to the template above for a camera. It looks at
// fields of the preset, so the lines must have been read before it is called. With only one of the
// two fields filled, the file name is used.
std::string fallback_name(const models::CameraPreset& preset, std::string_view file_name) {
  if (!preset.manufacturer.empty() && !preset.model.empty()) {
    return preset.manufacturer + " " + preset.model;
  }
  return name_from_file_name<models::CameraPreset>(file_name);
}

using FilmReading = Reading<models::FilmPreset>;
using LensReading = Reading<models::LensPreset>;
using CameraReading = Reading<models::CameraPreset>;

// Declared without a general body: each preset type needs its own specialisation below, whose T is
// deduced from the return type.
template <class T>
const std::vector<LineRule<T>>& line_rules();

template <>
const std::vector<LineRule<models::FilmPreset>>& line_rules() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. Initialisation of a local static is thread-safe.
  static const std::vector<LineRule<models::FilmPreset>> rules = {
      {kManufacturer, [](FilmReading& r, std::string_view v) { r.preset.manufacturer = v; }},
      {kFilmName, [](FilmReading& r, std::string_view v) { r.preset.film_name = v; }},
      {kFilmStockType,
       [](FilmReading& r, std::string_view v) {
         // An empty value leaves the field as it was, so an empty line neither sets the text nor
         // clears one set by an earlier line.
         if (!v.empty()) r.preset.film_stock_type = std::string(v);
       }},
      {kFormat, [](FilmReading& r, std::string_view v) { r.preset.format = v; }},
      {kIso, [](FilmReading& r, std::string_view v) { r.preset.iso = v; }},
      {kIcon,
       [](FilmReading& r, std::string_view v) {
         if (!v.empty()) r.preset.icon = std::string(v);
       }},
  };
  return rules;
}

template <>
const std::vector<LineRule<models::LensPreset>>& line_rules() {
  // Unlike the film's optional texts, an empty value is stored here as a present, empty string.
  // The writer gives such a text no line, so it is absent after the next write and read.
  static const std::vector<LineRule<models::LensPreset>> rules = {
      {kLensName, [](LensReading& r, std::string_view v) { r.preset.lens_name = v; }},
      {kManufacturer,
       [](LensReading& r, std::string_view v) { r.preset.manufacturer = std::string(v); }},
      {kModel, [](LensReading& r, std::string_view v) { r.preset.model = std::string(v); }},
      {kFocalMin, [](LensReading& r, std::string_view v) { r.preset.focal_min = v; }},
      {kFocalMinAlias, [](LensReading& r, std::string_view v) { r.preset.focal_min = v; }},
      {kFocalMax, [](LensReading& r, std::string_view v) { r.preset.focal_max = std::string(v); }},
      {kApertureMax, [](LensReading& r, std::string_view v) { r.preset.aperture_max = v; }},
      {kApertureMaxAlias, [](LensReading& r, std::string_view v) { r.preset.aperture_max = v; }},
      {kApertureMin,
       [](LensReading& r, std::string_view v) { r.preset.aperture_min = std::string(v); }},
      {kLensSerial,
       [](LensReading& r, std::string_view v) { r.preset.lens_serial = std::string(v); }},
      {kIcon, [](LensReading& r, std::string_view v) { r.preset.icon = std::string(v); }},
  };
  return rules;
}

template <>
const std::vector<LineRule<models::CameraPreset>>& line_rules() {
  // The maker and model have keys of their own in a camera file; a plain "Manufacturer" or "Model"
  // line has no rule here and is ignored.
  static const std::vector<LineRule<models::CameraPreset>> rules = {
      {kCameraManufacturer,
       [](CameraReading& r, std::string_view v) { r.preset.manufacturer = v; }},
      {kCameraModel, [](CameraReading& r, std::string_view v) { r.preset.model = v; }},
      {kCameraSerial, [](CameraReading& r, std::string_view v) { r.preset.serial = v; }},
      {kFormat,
       [](CameraReading& r, std::string_view v) { r.preset.film_format = std::string(v); }},
      {kFilmFormatAlias,
       [](CameraReading& r, std::string_view v) { r.preset.film_format = std::string(v); }},
      {kFrameSizes,
       [](CameraReading& r, std::string_view v) {
         if (!v.empty()) r.preset.supported_frame_sizes = split_frame_sizes(v);
       }},
      {kBacks,
       [](CameraReading& r, std::string_view v) {
         const std::string lower = text::ascii_lower(v);
         // Reset first, so each such line decides afresh: "Yes" is lowered to "yes" and sets the
         // flag, while "on" matches nothing and leaves it false.
         r.preset.interchangeable_backs = false;
         for (std::string_view truthy : kTruthy) {
           if (lower == truthy) r.preset.interchangeable_backs = true;
         }
       }},
  };
  return rules;
}

// The preset as a reload of its file gives it: written, then read back by the same rules, so
// that what a save answers and what every load gives agree, field for field (an optional text
// with no line absent, values trimmed, a line break a blank). The id and the times are the
// preset's own; the file's stamps hold whole seconds only.
template <class T>
T read_back(const T& preset) {
  // Rules fill only the fields they name, and finish is not run here because there is no path.
  // That is why id and times are copied below; the stamps that were read are dropped.
  Reading<T> reading = read_lines(preset_file_text(preset), line_rules<T>());
  T stored = std::move(reading.preset);
  // No file name is known here, so the fallback is the preset's own name and not fallback_name.
  stored.name = reading.name ? *std::move(reading.name) : preset.name;
  stored.id = preset.id;
  stored.created = preset.created;
  stored.modified = preset.modified;
  return stored;
}

}  // namespace

// Fields written with add keep their line even when empty, while add_filled may leave a line out.
// A new field needs a line here and a rule in the film table.
std::string preset_file_text(const models::FilmPreset& preset) {
  Lines lines;
  lines.add(kPresetName, preset.name);
  lines.add(kManufacturer, preset.manufacturer);
  lines.add(kFilmName, preset.film_name);
  lines.add_filled(kFilmStockType, preset.film_stock_type);
  lines.add(kFormat, preset.format);
  lines.add(kIso, preset.iso);
  lines.add_filled(kIcon, preset.icon);
  lines.add_stamps(preset.created, preset.modified);
  return lines.take();
}

std::string preset_file_text(const models::LensPreset& preset) {
  Lines lines;
  lines.add(kPresetName, preset.name);
  lines.add(kLensName, preset.lens_name);
  lines.add_filled(kManufacturer, preset.manufacturer);
  lines.add_filled(kModel, preset.model);
  lines.add(kFocalMin, preset.focal_min);
  lines.add_filled(kFocalMax, preset.focal_max);
  lines.add(kApertureMax, preset.aperture_max);
  lines.add_filled(kApertureMin, preset.aperture_min);
  lines.add_filled(kLensSerial, preset.lens_serial);
  lines.add_filled(kIcon, preset.icon);
  lines.add_stamps(preset.created, preset.modified);
  return lines.take();
}

std::string preset_file_text(const models::CameraPreset& preset) {
  Lines lines;
  lines.add(kPresetName, preset.name);
  lines.add(kCameraManufacturer, preset.manufacturer);
  lines.add(kCameraModel, preset.model);
  // The serial is a plain string, so an empty one can go without a line: the reader then leaves
  // the field as a new preset has it.
  if (!preset.serial.empty()) lines.add(kCameraSerial, preset.serial);
  lines.add_filled(kFormat, preset.film_format);
  // An absent list and an empty one both get no line, so as_stored answers an empty list as
  // absent.
  if (preset.supported_frame_sizes && !preset.supported_frame_sizes->empty()) {
    const std::vector<std::string>& sizes = *preset.supported_frame_sizes;
    std::string joined;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      // The separator goes before every size but the first: "6x6" and "6x7" become "6x6, 6x7",
      // with nothing trailing.
      if (i > 0) joined += kFrameSizeSeparator;
      joined += sizes[i];
    }
    lines.add(kFrameSizes, joined);
  }
  if (preset.interchangeable_backs) lines.add(kBacks, kTrue);
  lines.add_stamps(preset.created, preset.modified);
  return lines.take();
}

models::FilmPreset as_stored(models::FilmPreset preset) { return read_back(preset); }

models::LensPreset as_stored(models::LensPreset preset) {
  models::LensPreset stored = read_back(preset);
  // read_back took the preset by const reference, so the value is still there to be moved out now.
  stored.focal_length_35mm = std::move(preset.focal_length_35mm);  // the file has no line for it
  return stored;
}

models::CameraPreset as_stored(models::CameraPreset preset) { return read_back(preset); }

template <class T>
T read_preset_file(const std::filesystem::path& path, std::string_view file_name,
                   std::string_view text) {
  Reading<T> reading = read_lines(text, line_rules<T>());
  // The name must come after read_lines, because a camera's fallback is made from the manufacturer
  // and model just read.
  reading.preset.name =
      reading.name ? *std::move(reading.name) : fallback_name(reading.preset, file_name);
  finish(reading, path);
  // The move is spelled out because returning a member of a local object would otherwise copy it.
  return std::move(reading.preset);
}

// The template's body is in this source file, so callers elsewhere link against these three
// instantiations. A further preset type needs one here, along with its traits and rule table.
template models::FilmPreset read_preset_file(const std::filesystem::path&, std::string_view,
                                             std::string_view);
template models::LensPreset read_preset_file(const std::filesystem::path&, std::string_view,
                                             std::string_view);
template models::CameraPreset read_preset_file(const std::filesystem::path&, std::string_view,
                                               std::string_view);

}  // namespace gl::storage
