// Forms and ranges of numeric texts, the text each is written as, and the refusal of the rest.
#include "models/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "core/text/text.h"

namespace gl::models {
namespace {

// An unsigned rational holds parts up to this; a signed one up to kSignedMax.
constexpr std::uint64_t kUnsignedMax = 4294967295;
constexpr std::uint64_t kSignedMax = 2147483647;
constexpr std::uint64_t kWhole16Max = 65535;
constexpr double kLatitudeMax = 90;
constexpr double kLongitudeMax = 180;
constexpr std::string_view kUnit = "mm";
constexpr std::string_view kNulText = ": contains a NUL character";

// These texts repeat the limits by hand, so a change to a constant above or to a check in accepted
// needs the same change here.
std::string_view expected_text(NumberKind kind) {
  switch (kind) {
    case NumberKind::kPositive:
      return "a decimal number from 1/4294967295 to 4294967295";
    case NumberKind::kFocalLength:
      return "a decimal number of millimetres from 1/4294967295 to 4294967295";
    case NumberKind::kPositiveOrFraction:
      return "a decimal number or fraction from 1/4294967295 to 4294967295";
    case NumberKind::kSigned:
      return "a decimal number or fraction from -2147483647 to 2147483647";
    case NumberKind::kWhole16:
      return "a whole number from 1 to 65535";
    case NumberKind::kFocalLength35mm:
      return "a whole number of millimetres from 1 to 65535";
    case NumberKind::kLatitude:
      return "a decimal number of degrees from -90 to 90";
    case NumberKind::kLongitude:
      return "a decimal number of degrees from -180 to 180";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "a number";
}

// Empty text is refused, which is what makes read_fraction turn down "1/" and "/125".
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of all-digit text, held at kUnsignedMax + 1 once it is larger than any part may be.
std::uint64_t part_value(std::string_view digits) {
  // The cap, 4294967296, fits 64 bits and is above both part limits, so a number too long for
  // digits_value fails the later range checks instead of wrapping into range.
  return std::min(text::digits_value(digits).value_or(kUnsignedMax + 1), kUnsignedMax + 1);
}

// Takes a leading "+" or "-" off `text` when signs are allowed; true for "-".
bool take_sign(std::string_view& text, bool signed_allowed) {
  // When signs are not allowed the sign stays in the text, and the digit check in read_decimal
  // then refuses it.
  if (!signed_allowed || text.empty() || (text[0] != '+' && text[0] != '-')) return false;
  const bool negative = text[0] == '-';
  // Shortens the caller's view, one sign at most: "+-5" becomes "-5", which fails as digits.
  text.remove_prefix(1);
  return negative;
}

// Digits with at most one point, at least one digit on either side of it.
struct Decimal {
  // The two views point into the text that was read, so a Decimal must not outlive it; text()
  // returns a string of its own.
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  double value = 0;

  // "-" when negative, the whole part ("0" for none), then the point and fraction if any.
  std::string text() const {
    // Built from the digits rather than from value, so no precision is lost and zeros stay as
    // typed: "+.50" gives "0.50". A plus sign is dropped.
    std::string out = negative ? "-" : "";
    out.append(whole.empty() ? std::string_view("0") : whole);
    if (!fraction.empty()) out.append(".").append(fraction);
    return out;
  }
};

// Splits at the first point and requires digits in whatever part is present. A second point lands
// in the fraction and fails there: "1.2.3" leaves "2.3".
std::optional<Decimal> read_decimal(std::string_view text, bool signed_allowed) {
  Decimal d;
  d.negative = take_sign(text, signed_allowed);
  const size_t point = text.find('.');
  // Without a point, find returns npos and substr takes the whole text.
  d.whole = text.substr(0, point);
  if (point != std::string_view::npos) d.fraction = text.substr(point + 1);
  // Refuses a lone "." or a lone sign, which hold no digit.
  if (d.whole.empty() && d.fraction.empty()) return std::nullopt;
  if (!d.whole.empty() && !all_digits(d.whole)) return std::nullopt;
  if (!d.fraction.empty() && !all_digits(d.fraction)) return std::nullopt;
  // Fills the missing side with a zero so that from_chars sees a complete number: ".95" is parsed
  // as "0.95" and "50." as "50.0". The sign is applied afterwards.
  const std::string plain = std::string(d.whole.empty() ? "0" : d.whole) + "." +
                            std::string(d.fraction.empty() ? "0" : d.fraction);
  // On failure from_chars leaves value at 0, which the signed and degree kinds would accept.
  // Infinity makes a 400-digit whole part fail their limits instead.
  if (std::from_chars(plain.data(), plain.data() + plain.size(), d.value).ec != std::errc()) {
    d.value = std::numeric_limits<double>::infinity();  // beyond every range
  }
  if (d.negative) d.value = -d.value;
  return d;
}

// Digits, "/", digits; the parts' values held as part_value holds them.
struct Fraction {
  // No sign is kept, since the callers check only the size of the parts and hand back the text as
  // it was given.
  std::uint64_t numerator = 0;
  std::uint64_t divisor = 0;
};

std::optional<Fraction> read_fraction(std::string_view text, bool signed_allowed) {
  // The result is dropped on purpose: the call is needed only to move past the sign, as the limits
  // are the same in both directions.
  take_sign(text, signed_allowed);
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view numerator = text.substr(0, slash);
  const std::string_view divisor = text.substr(slash + 1);
  // A second slash ends up in the divisor and fails here. A zero divisor passes, so the caller has
  // to refuse it.
  if (!all_digits(numerator) || !all_digits(divisor)) return std::nullopt;
  return Fraction{part_value(numerator), part_value(divisor)};
}

// A value ExifTool's unsigned rational writes as itself: not below its smallest step, which a
// smaller one would become 0, nor above its largest part, at which it would be clamped.
bool fits_unsigned_rational(double value) {
  // Zero fails the first test, as 0 times the maximum is below 1; infinity passes it and fails the
  // second.
  return value * static_cast<double>(kUnsignedMax) >= 1 &&
         value <= static_cast<double>(kUnsignedMax);
}

// A focal length's unit, with or without a blank before it, taken off.
std::string_view without_unit(std::string_view text) {
  // Exact lower-case "mm" at the end, with at most one blank: "50  mm" leaves "50 ", which
  // read_decimal refuses. A bare "mm" leaves nothing and is refused as well.
  if (!text.ends_with(kUnit)) return text;
  text.remove_suffix(kUnit.size());
  if (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> positive(std::string_view text) {
  auto d = read_decimal(text, false);
  if (!d || !fits_unsigned_rational(d->value)) return std::nullopt;
  return d->text();
}

std::optional<std::string> whole16(std::string_view text) {
  auto d = read_decimal(text, false);
  // A whole part is required and the fraction may hold only zeros: "400.0" passes, while "400.5"
  // and ".0" do not. An empty fraction passes because find_first_not_of then returns npos.
  if (!d || d->whole.empty() || d->fraction.find_first_not_of('0') != std::string_view::npos) {
    return std::nullopt;
  }
  // Taken from the digits, not from the double, so the value is an exact integer; printing it
  // again drops leading zeros. "0" and "65536" both fail the range check.
  const std::uint64_t value = part_value(d->whole);
  if (value < 1 || value > kWhole16Max) return std::nullopt;
  return std::to_string(value);
}

// The limit itself is accepted on both sides. The text keeps the digits as given: "+45.50" becomes
// "45.50".
std::optional<std::string> degrees(std::string_view text, double limit) {
  auto d = read_decimal(text, true);
  if (!d || std::fabs(d->value) > limit) return std::nullopt;
  return d->text();
}

// The text to write, or none when the kind does not take `text` (not empty).
std::optional<std::string> accepted(std::string_view text, NumberKind kind) {
  switch (kind) {
    case NumberKind::kPositive:
      return positive(text);
    case NumberKind::kFocalLength:
      return positive(without_unit(text));
    case NumberKind::kPositiveOrFraction:
      // The fraction is tried first, and once the text has that form the decision is final: "1/0"
      // is refused here and not tried as a decimal. Text that is not a fraction goes on to
      // positive().
      if (auto f = read_fraction(text, false)) {
        const bool fits = f->numerator >= 1 && f->numerator <= kUnsignedMax && f->divisor >= 1 &&
                          f->divisor <= kUnsignedMax;
        return fits ? std::optional<std::string>(text) : std::nullopt;
      }
      return positive(text);
    case NumberKind::kSigned: {
      if (auto f = read_fraction(text, true)) {
        // Unlike a shutter speed, the numerator may be zero, so "0/1" passes. The accepted text is
        // returned whole, including a leading plus: "+1/3" stays "+1/3".
        const bool fits = f->numerator <= kSignedMax && f->divisor >= 1 && f->divisor <= kSignedMax;
        return fits ? std::optional<std::string>(text) : std::nullopt;
      }
      auto d = read_decimal(text, true);
      if (!d || std::fabs(d->value) > static_cast<double>(kSignedMax)) return std::nullopt;
      return d->text();
    }
    case NumberKind::kWhole16:
      return whole16(text);
    case NumberKind::kFocalLength35mm:
      return whole16(without_unit(text));
    case NumberKind::kLatitude:
      return degrees(text, kLatitudeMax);
    case NumberKind::kLongitude:
      return degrees(text, kLongitudeMax);
  }
  return std::nullopt;
}

// For example, field "iso" with value "400.5" gives "Invalid iso: 400.5 (expected a whole number
// from 1 to 65535)".
std::string refusal_text(std::string_view field, std::string_view value, std::string_view what) {
  std::string text = "Invalid ";
  text.append(field).append(": ").append(value).append(" (expected ").append(what).append(")");
  return text;
}

// One numeric field of a record: its name, where it is, and its kind.
template <class Text>
struct NumberField {
  // The pointer refers to a member of the caller's record and is written through by rewrite, so
  // that record must outlive the call. Text is either a string or an optional string.
  std::string_view name;
  Text* value;
  NumberKind kind;
};

// Replaces each present value by its written text; the first refusal ends the walk.
std::optional<std::string> rewrite(std::initializer_list<NumberField<std::string>> fields) {
  // Values ahead of a refused one have already been replaced by then, so callers pass a copy they
  // can discard.
  for (const auto& field : fields) {
    auto written = number_to_write(field.name, *field.value, field.kind);
    if (!written) return written.error();
    *field.value = std::move(written).value();
  }
  return std::nullopt;
}

std::optional<std::string> rewrite(
    std::initializer_list<NumberField<std::optional<std::string>>> fields) {
  for (const auto& field : fields) {
    // An absent value stays absent; a present but empty one comes back as empty.
    if (!*field.value) continue;
    auto written = number_to_write(field.name, **field.value, field.kind);
    if (!written) return written.error();
    *field.value = std::move(written).value();
  }
  return std::nullopt;
}

std::optional<std::string> nul_refusal(std::string_view field, const std::string& value) {
  // The search is for the NUL character itself, so the whole string is scanned, not just the part
  // before the first NUL. The message leaves the value out.
  if (value.find('\0') == std::string::npos) return std::nullopt;
  return "Invalid " + std::string(field) + std::string(kNulText);
}

std::optional<std::string> nul_refusal(std::string_view field,
                                       const std::optional<std::string>& value) {
  return value ? nul_refusal(field, *value) : std::nullopt;
}

// The GPS texts of a record: the reference letters, then a minus sign only with S or W.
std::optional<std::string> gps_refusal(const GlDataGps& gps) {
  // The references bind to the caller's gps record and are used only within this call.
  struct Axis {
    std::string_view name, ref_name;
    const std::string& value;
    const std::string& ref;
    char plus, minus;
  };
  const Axis axes[] = {
      {"gps.latitude", "gps.latitude_ref", gps.latitude, gps.latitude_ref, 'N', 'S'},
      {"gps.longitude", "gps.longitude_ref", gps.longitude, gps.longitude_ref, 'E', 'W'},
  };
  for (const Axis& axis : axes) {
    // Without a reference letter there is nothing to agree with, so a signed value passes here.
    if (axis.ref.empty()) continue;
    // Clearing bit 0x20 turns an ASCII lower-case letter into its capital: 's' (0x73) becomes 'S'
    // (0x53). Text of another length becomes NUL, which matches neither letter.
    const char letter = axis.ref.size() == 1 ? static_cast<char>(axis.ref[0] & ~0x20) : '\0';
    if (letter != axis.plus && letter != axis.minus) {
      return refusal_text(axis.ref_name, axis.ref,
                          std::string(1, axis.plus) + " or " + std::string(1, axis.minus));
    }
    // Relies on the value having been through rewrite, so that a sign can only be a leading minus.
    // "-33.9" with "N" is refused, and with "S" it passes.
    if (axis.value.starts_with('-') && letter == axis.plus) {
      return refusal_text(axis.name, axis.value,
                          "no minus sign with " + std::string(axis.ref_name) + " " + axis.ref);
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> number_to_write(std::string_view field, std::string_view value,
                                    NumberKind kind) {
  // Must come first, because accepted would refuse empty text for every kind.
  if (value.empty()) return std::string();
  if (auto written = accepted(value, kind)) return std::move(written).value();
  return fail(refusal_text(field, value, expected_text(kind)));
}

std::optional<std::string> number_refusal(std::string_view field, std::string_view value,
                                          NumberKind kind) {
  // Runs the full conversion and drops the text, so a check cannot disagree with what
  // number_to_write accepts.
  auto written = number_to_write(field, value, kind);
  if (written) return std::nullopt;
  return written.error();
}

std::string apex_f_number(std::string_view f_number) {
  auto d = read_decimal(f_number, false);
  // Exactly 1 is kept, as its logarithm is 0; 0.95 would give a negative one. Text that does not
  // read as a decimal, the empty text included, is returned unchanged.
  if (d && d->value < 1) return std::string();
  return std::string(f_number);
}

Result<PhotoMetadata> written_form(PhotoMetadata r) {
  std::optional<std::string> refused;
  // Walks the fields of the JSON binding, so a field added there is checked for NUL too. Once
  // refused is set it is carried along, which keeps the first refusal.
  std::apply(
      [&](const auto&... f) {
        ((refused = refused ? refused : nul_refusal(f.name, r.*(f.member))), ...);
      },
      json::Record<PhotoMetadata>::fields());
  if (refused) return fail(*refused);
  using enum NumberKind;
  // The numeric fields are listed by hand, in the order they are reported: a new one is neither
  // checked nor rewritten until it is added here.
  refused = rewrite({{"focal_length", &r.focal_length, kFocalLength},
                     {"focal_length_35mm", &r.focal_length_35mm, kFocalLength35mm},
                     {"max_aperture", &r.max_aperture, kPositive},
                     {"film_iso", &r.film_iso, kWhole16},
                     {"shutter_speed", &r.shutter_speed, kPositiveOrFraction},
                     {"aperture_value", &r.aperture_value, kPositive},
                     {"exposure_compensation", &r.exposure_compensation, kSigned}});
  if (refused) return fail(*refused);
  return r;
}

Result<GlDataRecord> written_form(GlDataRecord r) {
  std::optional<std::string> refused;
  // After the first refusal the remaining calls do nothing, so the order of the calls below
  // decides which field is named.
  auto check = [&](std::string_view field, const auto& value) {
    if (!refused) refused = nul_refusal(field, value);
  };
  check("camera.make", r.camera.make);
  check("camera.model", r.camera.model);
  check("camera.serial", r.camera.serial);
  check("lens.name", r.lens.name);
  check("lens.focal_length", r.lens.focal_length);
  check("lens.focal_length_35mm", r.lens.focal_length_35mm);
  check("film.manufacturer", r.film.manufacturer);
  check("film.type", r.film.type);
  check("film.iso", r.film.iso);
  check("exif.date_time_original", r.exif.date_time_original);
  check("exif.exposure_time", r.exif.exposure_time);
  check("exif.f_number", r.exif.f_number);
  check("exif.exposure_compensation", r.exif.exposure_compensation);
  check("exif.flash", r.exif.flash);
  check("exif.user_comment", r.exif.user_comment);
  // The position is optional, and its members may be touched only when it is present.
  if (r.gps) {
    check("gps.latitude", r.gps->latitude);
    check("gps.latitude_ref", r.gps->latitude_ref);
    check("gps.longitude", r.gps->longitude);
    check("gps.longitude_ref", r.gps->longitude_ref);
  }
  if (refused) return fail(*refused);
  using enum NumberKind;
  // The film's ISO only names the film in the Source tags, where it stays as written.
  if (auto iso = number_refusal("film.iso", r.film.iso, kWhole16)) return fail(*iso);
  refused = rewrite({{"lens.focal_length", &r.lens.focal_length, kFocalLength}});
  if (!refused) {
    refused = rewrite({{"lens.focal_length_35mm", &r.lens.focal_length_35mm, kFocalLength35mm}});
  }
  if (!refused) {
    refused = rewrite({{"exif.exposure_time", &r.exif.exposure_time, kPositiveOrFraction},
                       {"exif.f_number", &r.exif.f_number, kPositive},
                       {"exif.exposure_compensation", &r.exif.exposure_compensation, kSigned}});
  }
  if (!refused && r.gps) {
    refused = rewrite({{"gps.latitude", &r.gps->latitude, kLatitude},
                       {"gps.longitude", &r.gps->longitude, kLongitude}});
    // Runs only after both degrees were accepted and rewritten, so an out-of-range latitude is
    // reported before a bad reference letter.
    if (!refused) refused = gps_refusal(*r.gps);
  }
  if (refused) return fail(*refused);
  return r;
}

std::optional<std::string> number_refusal(const FilmPreset& p) {
  return number_refusal("iso", p.iso, NumberKind::kWhole16);
}

std::optional<std::string> number_refusal(const LensPreset& p) {
  // rewrite replaces values in place, so it works on a copy and the caller's preset keeps the text
  // the user entered.
  LensPreset copy = p;
  using enum NumberKind;
  // One rewrite call takes a single field type, and here plain and optional strings alternate; the
  // separate calls keep the refusals in field order.
  if (auto refused = rewrite({{"focal_min", &copy.focal_min, kFocalLength}})) return refused;
  if (auto refused = rewrite({{"focal_max", &copy.focal_max, kFocalLength},
                              {"focal_length_35mm", &copy.focal_length_35mm, kFocalLength35mm}})) {
    return refused;
  }
  if (auto refused = rewrite({{"aperture_max", &copy.aperture_max, kPositive}})) return refused;
  return rewrite({{"aperture_min", &copy.aperture_min, kPositive}});
}

std::optional<std::string> number_refusal(const CameraPreset&) { return std::nullopt; }

std::optional<std::string> number_refusal(const PhotoMetadata& record) {
  // Copies the record and runs the whole conversion, so a NUL in a text field is reported here
  // too, not just a bad number.
  auto written = written_form(record);
  if (written) return std::nullopt;
  return written.error();
}

std::optional<std::string> number_refusal(const GlDataRecord& record) {
  // Covers everything the conversion checks, including NUL characters and the GPS reference
  // letters.
  auto written = written_form(record);
  if (written) return std::nullopt;
  return written.error();
}

}  // namespace gl::models
