// Fuzz target for the numeric texts that reach a photo's tags: number_to_write and
// number_refusal for every kind. Invariants: the two agree (the same refusal text, or none);
// an accepted text is written as the same number (plain decimals compared digit by digit, a
// fraction part by part, a focal length without its "mm"); writing the written text again
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "models/number_text.h"

namespace {

using gl::models::NumberKind;

constexpr NumberKind kKinds[] = {
    NumberKind::kPositive,           NumberKind::kFNumber,  NumberKind::kFocalLength,
    NumberKind::kPositiveOrFraction, NumberKind::kSigned,   NumberKind::kWhole16,
    NumberKind::kFocalLength35mm,    NumberKind::kLatitude, NumberKind::kLongitude,
};

// The plain decimal `text` ("-007.50") in one form ("-7.5"), or none when it is not one.
std::optional<std::string> canonical_decimal(std::string_view text) {
  std::string sign;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    if (text[0] == '-') sign = "-";
    text.remove_prefix(1);
  }
  const auto point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  std::string out = whole.empty() ? "0" : std::string(whole);
  if (!fraction.empty()) out += "." + std::string(fraction);
  if (out == "0") sign.clear();
  return sign + out;
}

// The number `text` stands for under `kind`, in one form; none when it is no number.
std::optional<std::string> canonical_number(std::string_view text, NumberKind kind) {
  if (kind == NumberKind::kFocalLength || kind == NumberKind::kFocalLength35mm) {
    if (text.ends_with(" mm")) {
      text.remove_suffix(3);
    } else if (text.ends_with("mm")) {
      text.remove_suffix(2);
    }
  }
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return canonical_decimal(text);
  auto top = canonical_decimal(text.substr(0, slash));
  auto bottom = canonical_decimal(text.substr(slash + 1));
  if (!top || !bottom) return std::nullopt;
  return *top + "/" + *bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const NumberKind kind = kKinds[data[0] % std::size(kKinds)];
  const std::string_view value = gl::fuzz::text_of(data + 1, size - 1);
  const std::string shown =
      std::to_string(static_cast<int>(kind)) + " \"" + std::string(value) + "\"";

  auto written = gl::models::number_to_write("value", value, kind);
  auto refusal = gl::models::number_refusal("value", value, kind);
  GL_FUZZ_CHECK(written.ok() != refusal.has_value(), shown);
  if (!written) {
    GL_FUZZ_CHECK(written.error() == *refusal, shown + ": " + written.error() + " / " + *refusal);
    GL_FUZZ_CHECK(written.error().starts_with("Invalid value: "), shown + ": " + written.error());
    return 0;
  }
  if (value.empty()) {
    GL_FUZZ_CHECK(written->empty(), shown);
    return 0;
  }
  const auto before = canonical_number(value, kind);
  const auto after = canonical_number(*written, kind);
  GL_FUZZ_CHECK(before.has_value(), shown + " was taken but is no plain number");
  GL_FUZZ_CHECK(after.has_value() && *after == *before, shown + " -> " + *written);

  auto again = gl::models::number_to_write("value", *written, kind);
  GL_FUZZ_CHECK(again.ok() && *again == *written,
                shown + " -> " + *written + " -> " + (again ? *again : again.error()));
  return 0;
}
