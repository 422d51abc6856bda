// Shapes of numeric texts and the refusal of those that have none of them.
#include "models/number_text.h"

#include <initializer_list>

namespace gl::models {
namespace {

struct Field {
  std::string_view name;
  const std::optional<std::string>* value;
  NumberShape shape;
};

std::string_view expected_text(NumberShape shape) {
  switch (shape) {
    case NumberShape::kWholeNumber:
      return "a whole number";
    case NumberShape::kPositiveDecimal:
      return "a positive decimal number";
    case NumberShape::kPositiveDecimalOrFraction:
      return "a positive decimal number or fraction";
    case NumberShape::kSignedDecimalOrFraction:
      return "a decimal number or fraction";
  }
  return "a number";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

bool has_nonzero_digit(std::string_view text) {
  for (char c : text) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Digits, optionally a point and more digits.
bool is_decimal(std::string_view text) {
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return all_digits(text);
  return all_digits(text.substr(0, point)) && all_digits(text.substr(point + 1));
}

// Digits, "/", digits, the divisor not zero.
bool is_fraction(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view divisor = text.substr(slash + 1);
  return all_digits(text.substr(0, slash)) && all_digits(divisor) && has_nonzero_digit(divisor);
}

std::optional<std::string> first_refusal(std::initializer_list<Field> fields) {
  for (const Field& field : fields) {
    if (!*field.value) continue;
    if (auto refusal = number_refusal(field.name, **field.value, field.shape)) return refusal;
  }
  return std::nullopt;
}

// A required text as a present optional, for the walk above.
std::optional<std::string> present(const std::string& text) { return text; }

}  // namespace

bool has_number_shape(std::string_view text, NumberShape shape) {
  switch (shape) {
    case NumberShape::kWholeNumber:
      return all_digits(text);
    case NumberShape::kPositiveDecimal:
      return is_decimal(text) && has_nonzero_digit(text);
    case NumberShape::kPositiveDecimalOrFraction:
      if (is_fraction(text)) return has_nonzero_digit(text.substr(0, text.find('/')));
      return is_decimal(text) && has_nonzero_digit(text);
    case NumberShape::kSignedDecimalOrFraction:
      if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
      return is_decimal(text) || is_fraction(text);
  }
  return false;
}

std::optional<std::string> number_refusal(std::string_view field, std::string_view value,
                                          NumberShape shape) {
  if (value.empty() || has_number_shape(value, shape)) return std::nullopt;
  std::string text = "Invalid ";
  text.append(field).append(": ").append(value).append(" (expected ");
  text.append(expected_text(shape)).append(")");
  return text;
}

std::optional<std::string> number_refusal(const PhotoMetadata& r) {
  using enum NumberShape;
  return first_refusal(
      {{"focal_length", &r.focal_length, kPositiveDecimal},
       {"focal_length_35mm", &r.focal_length_35mm, kPositiveDecimal},
       {"max_aperture", &r.max_aperture, kPositiveDecimal},
       {"film_iso", &r.film_iso, kWholeNumber},
       {"shutter_speed", &r.shutter_speed, kPositiveDecimalOrFraction},
       {"aperture_value", &r.aperture_value, kPositiveDecimal},
       {"exposure_compensation", &r.exposure_compensation, kSignedDecimalOrFraction}});
}

std::optional<std::string> number_refusal(const FilmPreset& p) {
  const auto iso = present(p.iso);
  return first_refusal({{"iso", &iso, NumberShape::kWholeNumber}});
}

std::optional<std::string> number_refusal(const LensPreset& p) {
  using enum NumberShape;
  const auto focal_min = present(p.focal_min);
  const auto aperture_max = present(p.aperture_max);
  return first_refusal({{"focal_min", &focal_min, kPositiveDecimal},
                        {"focal_max", &p.focal_max, kPositiveDecimal},
                        {"focal_length_35mm", &p.focal_length_35mm, kPositiveDecimal},
                        {"aperture_max", &aperture_max, kPositiveDecimal},
                        {"aperture_min", &p.aperture_min, kPositiveDecimal}});
}

std::optional<std::string> number_refusal(const CameraPreset&) { return std::nullopt; }

std::optional<std::string> number_refusal(const GlDataRecord& r) {
  using enum NumberShape;
  const auto focal_length = present(r.lens.focal_length);
  const auto iso = present(r.film.iso);
  const auto exposure_time = present(r.exif.exposure_time);
  const auto f_number = present(r.exif.f_number);
  const auto compensation = present(r.exif.exposure_compensation);
  return first_refusal({{"lens.focal_length", &focal_length, kPositiveDecimal},
                        {"lens.focal_length_35mm", &r.lens.focal_length_35mm, kPositiveDecimal},
                        {"film.iso", &iso, kWholeNumber},
                        {"exif.exposure_time", &exposure_time, kPositiveDecimalOrFraction},
                        {"exif.f_number", &f_number, kPositiveDecimal},
                        {"exif.exposure_compensation", &compensation, kSignedDecimalOrFraction}});
}

}  // namespace gl::models
