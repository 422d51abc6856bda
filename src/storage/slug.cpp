// Slugs: the file-name part of a preset file, from the preset's name alone.
#include "storage/slug.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/text/text.h"

namespace gl::storage {
namespace {

constexpr std::string_view kUnnamed = "unnamed";

struct Folding {
  char32_t letter;
  std::string_view ascii;
};

// Sorted by code point for the binary search below.
constexpr Folding kFoldings[] = {
    {0x00C0, "a"},   // À
    {0x00C1, "a"},   // Á
    {0x00C2, "a"},   // Â
    {0x00C3, "a"},   // Ã
    {0x00C4, "a"},   // Ä
    {0x00C5, "a"},   // Å
    {0x00C6, "ae"},  // Æ
    {0x00C7, "c"},   // Ç
    {0x00C8, "e"},   // È
    {0x00C9, "e"},   // É
    {0x00CA, "e"},   // Ê
    {0x00CB, "e"},   // Ë
    {0x00CD, "i"},   // Í
    {0x00D1, "n"},   // Ñ
    {0x00D3, "o"},   // Ó
    {0x00D6, "o"},   // Ö
    {0x00D8, "o"},   // Ø
    {0x00DA, "u"},   // Ú
    {0x00DC, "u"},   // Ü
    {0x00DD, "y"},   // Ý
    {0x00DF, "ss"},  // ß
    {0x00E0, "a"},   // à
    {0x00E1, "a"},   // á
    {0x00E2, "a"},   // â
    {0x00E3, "a"},   // ã
    {0x00E4, "a"},   // ä
    {0x00E5, "a"},   // å
    {0x00E6, "ae"},  // æ
    {0x00E7, "c"},   // ç
    {0x00E8, "e"},   // è
    {0x00E9, "e"},   // é
    {0x00EA, "e"},   // ê
    {0x00EB, "e"},   // ë
    {0x00ED, "i"},   // í
    {0x00F1, "n"},   // ñ
    {0x00F3, "o"},   // ó
    {0x00F6, "o"},   // ö
    {0x00F8, "o"},   // ø
    {0x00FA, "u"},   // ú
    {0x00FC, "u"},   // ü
    {0x00FD, "y"},   // ý
    {0x0106, "c"},   // Ć
    {0x0107, "c"},   // ć
    {0x010C, "c"},   // Č
    {0x010D, "c"},   // č
    {0x010E, "d"},   // Ď
    {0x010F, "d"},   // ď
    {0x0110, "d"},   // Đ
    {0x0111, "d"},   // đ
    {0x013D, "l"},   // Ľ
    {0x013E, "l"},   // ľ
    {0x0141, "l"},   // Ł
    {0x0142, "l"},   // ł
    {0x0147, "n"},   // Ň
    {0x0148, "n"},   // ň
    {0x0152, "oe"},  // Œ
    {0x0153, "oe"},  // œ
    {0x0158, "r"},   // Ř
    {0x0159, "r"},   // ř
    {0x0160, "s"},   // Š
    {0x0161, "s"},   // š
    {0x0164, "t"},   // Ť
    {0x0165, "t"},   // ť
    {0x017D, "z"},   // Ž
    {0x017E, "z"},   // ž
};

std::string_view fold(char32_t letter) {
  auto it = std::lower_bound(std::begin(kFoldings), std::end(kFoldings), letter,
                             [](const Folding& f, char32_t c) { return f.letter < c; });
  if (it != std::end(kFoldings) && it->letter == letter) return it->ascii;
  return {};
}

}  // namespace

std::string preset_slug(std::string_view name) {
  std::string mapped;
  mapped.reserve(name.size());
  std::size_t at = 0;
  while (at < name.size()) {
    // An ill-formed byte is one character that no rule keeps.
    const text::Decoded d = text::decode_utf8(name, at);
    const char32_t c = d.code;
    at += d.length;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_') {
      mapped += static_cast<char>(c);
    } else if (c == ' ') {
      mapped += '_';
    } else if (std::string_view ascii = fold(c); !ascii.empty()) {
      mapped += ascii;
    } else {
      // Path characters, other punctuation, controls and letters the table leaves out.
      mapped += '_';
    }
  }
  const std::size_t first = mapped.find_first_not_of('_');
  if (first == std::string::npos) return std::string(kUnnamed);
  const std::size_t last = mapped.find_last_not_of('_');
  return mapped.substr(first, last - first + 1);
}

std::string preset_file_stem(PresetKind kind, std::string_view name) {
  const std::string_view prefix = kind_prefix(kind);
  const std::size_t room = kMaxFileNameBytes - prefix.size() - kCounterRoom - kPresetSuffix.size();
  std::string slug = preset_slug(name);
  if (slug.size() > room) {
    slug.resize(text::utf8_cut_before(slug, room));
    // The slug's own rule: no "_" at its ends (one is left at its start only if the whole
    // room were "_", which the rule above rules out).
    slug.resize(slug.find_last_not_of('_') + 1);
  }
  return std::string(prefix) + slug;
}

}  // namespace gl::storage
