// The rename metadata: ExifTool's -json answer for one photo turned into the seven texts the
// name tags read.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/rename/rename.h"
#include "core/json/json_record.h"
#include "core/json/json_scanner.h"
#include "core/text/text.h"

namespace gl::rename {
namespace {

// Turns ExifTool's JSON output into a PhotoMetadata record whose fields are ready to stand in a
// file name. The same text is read twice: once into typed values, and once by a scanner that keeps
// the source spelling of each member. FirstObject joins the two results, and the small formatters
// each derive one field from it. A tag that is missing or of an unusable type leaves its field
// empty; unreadable JSON or an empty array fails the whole read.
constexpr std::string_view kParseFailed = "Failed to parse exiftool output: ";
constexpr std::string_view kNoMetadata = "No metadata found";

using Members = std::map<std::string, json::Value>;

// The exact text of every member of the first object, so that a number keeps the form
// ExifTool wrote ("1.50" stays "1.50"). The text has been read as valid JSON already.
std::map<std::string, std::string> raw_member_texts(std::string_view text) {
  // Stays empty unless the text opens with an array that holds an object; FirstObject::text then
  // writes numbers from their parsed values.
  std::map<std::string, std::string> out;
  json::internal::Scanner s(text);
  try {
    if (s.skip_whitespace() != '[') return out;
    s.eat();
    if (s.skip_whitespace() != '{') return out;
    s.eat();
    if (s.skip_whitespace() == '}') return out;
    while (true) {
      s.skip_whitespace();
      s.eat();  // the key's opening quote
      std::string key;
      s.parse_string(key);
      s.skip_whitespace();
      s.eat();  // ':'
      s.skip_whitespace();
      // Taken after the whitespace is skipped, so the slice up to the scanner's next position is
      // the bare value. For {"FNumber": 1.50} it holds 1.50.
      std::size_t start = s.index();
      s.ignore_value();
      out[key] = std::string(text.substr(start, s.index() - start));
      int next = s.skip_whitespace();
      s.eat();
      // A comma leads to the next member; the closing brace ends the walk, so later objects are
      // never scanned.
      if (next != ',') break;
    }
  } catch (const json::Error&) {
    // Unreachable for text the reader accepted; what was gathered stays usable.
  }
  return out;
}

class FirstObject {
 public:
  FirstObject(Members members, std::map<std::string, std::string> raw)
      : members_(std::move(members)), raw_(std::move(raw)) {}

  // The pointer refers into members_, so it is valid only while this object lives.
  const json::Value* find(const std::string& key) const {
    auto found = members_.find(key);
    return found == members_.end() ? nullptr : &found->second;
  }

  /// A string as it is, a number as written; anything else (or nothing) is absent.
  std::optional<std::string> text(const std::string& key) const {
    const json::Value* value = find(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) {
      auto raw = raw_.find(key);
      if (raw != raw_.end()) return raw->second;
      return json::write_compact(*value);
    }
    return std::nullopt;
  }

 private:
  Members members_;
  std::map<std::string, std::string> raw_;
};

// Without a precision, to_chars gives the fewest digits that read back as the same double, and the
// fixed format keeps exponents out of the name: 2.8 gives "2.8".
std::string shortest_decimal(double value) {
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
  if (error != std::errc()) return json::write_compact(json::Value(value));
  return std::string(buffer, end);
}

// A make without a model gives an empty text; a model stands alone.
std::string camera_model(const FirstObject& object) {
  auto make = object.text("Make");
  auto model = object.text("Model");
  bool has_make = make && !make->empty();
  bool has_model = model && !model->empty();
  if (has_make && has_model) return *make + " " + *model;
  if (has_model) return *model;
  return "";
}

// Takes whole numbers only: 400 gives "ISO 400", while a string or a fraction gives nothing.
std::string film_speed(const FirstObject& object) {
  const json::Value* iso = object.find("ISO");
  if (!iso) return "";
  if (iso->is_number_unsigned()) {
    auto n = iso->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return "";
    return "ISO " + std::to_string(n);
  }
  if (iso->is_number_integer()) return "ISO " + std::to_string(iso->get<std::int64_t>());
  return "";
}

std::string focal_length(const FirstObject& object) {
  const json::Value* focal = object.find("FocalLength");
  if (!focal) return "";
  if (focal->is_string()) return focal->get<std::string>();
  if (!focal->is_number()) return "";
  double rounded = std::round(focal->get<double>());  // halves away from zero
  // Clamped before the cast, because converting a double outside the int32 range is undefined
  // behaviour. 49.5 gives "50mm", 3e9 gives "2147483647mm".
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  rounded = rounded < kMin ? kMin : (rounded > kMax ? kMax : rounded);
  return std::to_string(static_cast<std::int32_t>(rounded)) + "mm";
}

std::string max_aperture(const FirstObject& object) {
  const json::Value* value = object.find("MaxApertureValue");
  // FNumber stands in only when MaxApertureValue is absent, not when its type is unusable.
  if (!value) value = object.find("FNumber");
  if (!value) return "";
  if (value->is_string()) {
    std::string text = value->get<std::string>();
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\xC6\x92") == 0) {  // U+0192, the hooked f
        out += 'f';
        // The sign is two bytes long: this skips the first, the loop's own step the second. With
        // slashes dropped, "ƒ/2.8" becomes "f2.8".
        ++i;
      } else if (text[i] != '/') {
        out += text[i];
      }
    }
    // A plain "2.8" gets its "f" here; text that already starts with one is not given a second.
    if (out.empty() || out[0] != 'f') out.insert(0, "f");
    return out;
  }
  if (value->is_number_unsigned()) return "f" + std::to_string(value->get<std::uint64_t>());
  if (value->is_number_integer()) return "f" + std::to_string(value->get<std::int64_t>());
  if (value->is_number_float()) return "f" + shortest_decimal(value->get<double>());
  return "";
}

}  // namespace

// Each tag read below must be requested here. Without -n ExifTool prints values in readable form,
// such as "50.0 mm", which is why the formatters accept strings too.
std::vector<std::string> metadata_arguments(const std::string& resolved_photo) {
  return {"-DateTimeOriginal", "-CreateDate", "-ModifyDate", "-Make",        "-Model",
          "-LensModel",        "-ISO",        "-Source",     "-FocalLength", "-MaxApertureValue",
          "-FNumber",          "-json",       resolved_photo};
}

Result<PhotoMetadata> read_exiftool_json(std::string_view stdout_text) {
  // Both passes must read this converted copy, so that the raw texts belong to the same keys and
  // values.
  const std::string text = text::to_utf8_lossy(stdout_text);
  auto objects = json::from_text<std::vector<Members>>(text);
  if (!objects) return fail(std::string(kParseFailed) + objects.error());
  if (objects->empty()) return fail(std::string(kNoMetadata));
  FirstObject object(std::move(objects->front()), raw_member_texts(text));

  PhotoMetadata out;
  // In order of preference: the first key holding a string or number wins, even an empty string.
  for (const char* key : {"DateTimeOriginal", "CreateDate", "ModifyDate"}) {
    if (auto date = object.text(key)) {
      out.date = *date;
      break;
    }
  }
  out.camera_model = camera_model(object);
  out.lens_name = object.text("LensModel").value_or("");
  out.film_name = object.text("Source").value_or("");
  out.film_speed = film_speed(object);
  out.focal_length = focal_length(object);
  out.max_aperture = max_aperture(object);
  return out;
}

}  // namespace gl::rename
