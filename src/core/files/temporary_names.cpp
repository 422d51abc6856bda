// The names of the program's temporary files, and the owner a name of their form carries.
#include "core/files/temporary_names.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/random.h"
#include "core/text/text.h"

namespace gl::fs {

namespace stdfs = std::filesystem;

namespace {

// Builds hidden temporary names that carry the id of the writing process, and reads that id back
// out of a name. Writer and reader share the tag, suffix and digit count below, so changing one of
// them also stops names already on disk from being recognized. Both owner functions first isolate
// the tag with temporary_tag. They judge the text alone and don't check whether the process still
// runs.
constexpr std::string_view kTemporaryTag = "grainledger-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;

bool all_of(std::string_view text, bool (*accept)(char)) {
  // An empty run is refused, so app_folder_temporary_owner finds no owner in a tag such as "12-"
  // or "12--3".
  if (text.empty()) return false;
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }
bool is_mkdtemp_letter(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The tag between the target's name and ".tmp" of a hidden name, or none.
std::optional<std::string_view> temporary_tag(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_suffix(kTemporarySuffix.size());
  const std::size_t dot = name.rfind('.');
  // ".report.tmp" leaves just its leading dot and ".tmp" leaves no dot, so neither has a tag.
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<long> parse_pid(std::string_view digits) {
  // Nine digits, at most 999999999, fit a long even where it has 32 bits.
  if (digits.size() > 9) return std::nullopt;
  const auto pid = text::digits_value(digits);
  if (!pid) return std::nullopt;
  return static_cast<long>(*pid);
}

}  // namespace

stdfs::path temporary_beside(const stdfs::path& target) {
  constexpr std::size_t kNameMax = 255;
  const std::string tag = "." + std::string(kTemporaryTag) + std::to_string(::getpid()) + "-" +
                          random::hex_digits(kRandomDigits) + std::string(kTemporarySuffix);
  std::string name = target.filename().string();
  // The 1 is the leading dot. With pid 4321 the tag takes 38 bytes, which leaves 216 for the name:
  // 1 + 216 + 38 = 255.
  const std::size_t room = kNameMax - 1 - tag.size();
  if (name.size() > room) {
    name.resize(text::utf8_cut_before(name, room));
  }
  return target.parent_path() / ("." + name + tag);
}

std::optional<long> temporary_owner(std::string_view name) {
  auto tag = temporary_tag(name);
  if (!tag || !tag->starts_with(kTemporaryTag)) return std::nullopt;
  tag->remove_prefix(kTemporaryTag.size());
  const std::size_t dash = tag->find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view random = tag->substr(dash + 1);
  // A further dash or an upper-case digit in the random part is refused here.
  if (random.size() != kRandomDigits || !all_of(random, is_hex_digit)) return std::nullopt;
  return parse_pid(tag->substr(0, dash));
}

std::optional<long> app_folder_temporary_owner(std::string_view name) {
  if (auto owner = temporary_owner(name)) return owner;
  auto tag = temporary_tag(name);
  if (!tag) return std::nullopt;
  // {pid}, {pid}-{serial} and {pid}-{stamp}-{serial}, as earlier versions wrote them.
  std::size_t runs = 0;
  std::string_view first;
  // replace_file in fs.cpp builds the form with three runs: pid, clock stamp and counter.
  for (std::string_view rest = *tag;; ++runs) {
    const std::size_t dash = rest.find('-');
    const std::string_view run = rest.substr(0, dash);
    // "4321-7-9" passes with runs at 0, 1 and 2; a fourth run arrives with runs at 3 and is
    // refused.
    if (!all_of(run, is_digit) || runs > 2) return std::nullopt;
    if (runs == 0) first = run;
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  return parse_pid(first.substr(0, std::min<std::size_t>(first.size(), 9)));
}

bool is_mkdtemp_name(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kMkdtempLetters = 6;
  // The length is compared before substr, which throws when its start lies past the end of the
  // name.
  return name.size() == prefix.size() + kMkdtempLetters && name.starts_with(prefix) &&
         all_of(name.substr(prefix.size()), is_mkdtemp_letter);
}

}  // namespace gl::fs
