// The ordering of release version texts ("1.2.10" > "1.2.9", "1.2.0" > "1.2.0-beta.1").
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gl::updates {

struct VersionParts {
  std::vector<std::uint64_t> numbers;
  std::optional<std::string> pre_release;  // the text after the first "-"
};

/// Trims white space, drops leading lower-case "v"s, cuts the pre-release text at the first
/// "-" and reads each "."-separated piece's leading digits (0 when none or too large).
VersionParts split(std::string_view version);

/// Numbers position by position (missing ones count as 0); then no pre-release text beats one;
/// two pre-release texts compare by their bytes.
std::strong_ordering compare_versions(std::string_view first, std::string_view second);

}  // namespace gl::updates
