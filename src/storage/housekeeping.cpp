// The start-up tidying pass: temporary files of cut-short writes, legacy files of older
// versions, old-style file names and old icon paths in preset files.
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/files/fs.h"
#include "core/files/temporary_names.h"
#include "core/os_error.h"
#include "core/text/fill.h"
#include "core/text/text.h"
#include "platform/folders.h"
#include "storage/preset_io.h"
#include "storage/storage.h"
#include "storage/text_lines.h"

namespace gl::storage {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kLegacyCameraList = "cameras.json";
constexpr const char* kLegacyFolder = "GrainLedger";
constexpr const char* kRemovedCameraListNote = "removed presets/cameras.json";
constexpr std::string_view kMovedConfigNote = "moved {} next to the presets";
constexpr std::string_view kRenamedNote = "renamed {} -> {}";
constexpr std::string_view kRewroteIconNote = "rewrote icon in {}";
constexpr std::string_view kIconKey = "Icon";
constexpr std::string_view kIconLine = "Icon: ";
constexpr std::string_view kFocalKeys[] = {"Focal Length", "Focal Length Min"};
constexpr std::string_view kCreatedStart = "Created:";
constexpr std::string_view kLensIconFolder = "lenses";
constexpr std::string_view kFilmIconFolder = "films";
constexpr std::string_view kCurrentIconFolders[] = {"lenses/", "films/"};
constexpr std::string_view kBundledAssets = "/assets/";
constexpr std::size_t kMinHashLength = 6;

struct FocalIcon {
  double up_to;
  std::string_view icon;
};
// Checked in order; a focal length above the last bound (or NaN) is a super-telephoto.
constexpr FocalIcon kFocalIcons[] = {
    {20, "lenses/lens-ultrawide.svg"}, {35, "lenses/lens-wide.svg"},
    {70, "lenses/lens-prime.svg"},     {135, "lenses/lens-small.svg"},
    {300, "lenses/lens-large.svg"},
};
constexpr std::string_view kSuperTelephotoIcon = "lenses/super-telephoto.svg";
constexpr std::string_view kNotANumberIcon = "lenses/lens-prime.svg";

bool is_word_text(std::string_view text) {
  for (char c : text) {
    const bool word =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return false;
  }
  return true;
}

// The current icon path for an old "Icon" value, or none when the value stays.
std::optional<std::string> current_icon(std::string_view value, PresetKind kind) {
  if (value.empty()) return std::nullopt;
  for (std::string_view folder : kCurrentIconFolders) {
    if (value.starts_with(folder)) return std::nullopt;
  }
  const std::size_t slash = value.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? value : value.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view stem = file.substr(0, dot);
  const std::string_view extension = file.substr(dot + 1);
  // Bundled assets carry a content hash after their last "-".
  if (value.find(kBundledAssets) != std::string_view::npos) {
    const std::size_t dash = stem.rfind('-');
    if (dash != std::string_view::npos) {
      const std::string_view hash = stem.substr(dash + 1);
      if (hash.size() >= kMinHashLength && is_word_text(hash)) stem = stem.substr(0, dash);
    }
  }
  std::string icon(kind == PresetKind::kLens ? kLensIconFolder : kFilmIconFolder);
  icon += '/';
  icon += stem;
  icon += '.';
  icon += extension;
  return icon;
}

// Decimal floating-point text: an optional sign, then digits with an optional point and an
// optional exponent, or inf, infinity or nan in any case.
std::optional<double> parse_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (text::ascii_iequals(body, "inf") || text::ascii_iequals(body, "infinity")) {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (text::ascii_iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  std::size_t at = 0, digits = 0;
  while (at < body.size() && body[at] >= '0' && body[at] <= '9') ++at, ++digits;
  if (at < body.size() && body[at] == '.') {
    ++at;
    while (at < body.size() && body[at] >= '0' && body[at] <= '9') ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (at < body.size() && (body[at] == 'e' || body[at] == 'E')) {
    ++at;
    if (at < body.size() && (body[at] == '+' || body[at] == '-')) ++at;
    std::size_t exponent_digits = 0;
    while (at < body.size() && body[at] >= '0' && body[at] <= '9') ++at, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (at != body.size()) return std::nullopt;
  // Grammar checked above; strtod in the C locale rounds, overflows to infinity and
  // underflows to zero as the decimal reading rules have it.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string digits_text(body);
  const double value = ::strtod_l(digits_text.c_str(), nullptr, c_locale);
  return negative ? -value : value;
}

std::string_view icon_for_focal(std::string_view focal) {
  const auto value = parse_decimal(text::trim_white_space(focal));
  if (!value) return kNotANumberIcon;
  for (const FocalIcon& step : kFocalIcons) {
    if (*value <= step.up_to) return step.icon;
  }
  return kSuperTelephotoIcon;
}

struct Rewrite {
  std::vector<std::string> lines;
  bool changed = false;
};

Rewrite rewrite_icons(std::string_view text, PresetKind kind) {
  Rewrite out;
  bool has_icon = false;
  std::string focal;
  for (std::string_view line : split_lines(text)) {
    auto pair = split_key_value(line);
    if (pair && pair->key == kIconKey) {
      has_icon = true;
      if (auto icon = current_icon(pair->value, kind)) {
        out.lines.push_back(std::string(kIconLine) + *icon);
        out.changed = true;
        continue;
      }
    } else if (pair) {
      for (std::string_view key : kFocalKeys) {
        if (pair->key == key) focal = pair->value;
      }
    }
    out.lines.emplace_back(line);
  }
  if (kind == PresetKind::kLens && !has_icon && !focal.empty()) {
    std::string line = std::string(kIconLine) + std::string(icon_for_focal(focal));
    auto at = out.lines.begin();
    while (at != out.lines.end() && !at->starts_with(kCreatedStart)) ++at;
    out.lines.insert(at, std::move(line));
    out.changed = true;
  }
  return out;
}

Result<void> copy_contents(const stdfs::path& from, const stdfs::path& to) {
  auto bytes = fs::read_file(from);
  if (!bytes) return bytes.failure();
  return fs::replace_file(to, *bytes);
}

// Temporary files of writes that a crash or a kill cut short: only files of the writer's own
// name form, only when the process that wrote them is gone (a second running copy of the
// program may be writing its own right now). Nothing is reported: they were never presets.
void remove_stale_temporaries(const stdfs::path& folder) {
  auto names = list_folder(folder);
  if (!names) return;
  const long self = static_cast<long>(::getpid());
  for (const std::string& name : *names) {
    const auto owner = fs::app_folder_temporary_owner(name);
    if (!owner || *owner == self) continue;
    if (*owner > 0 && (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno == EPERM)) continue;
    const stdfs::path path = folder / name;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    ::unlink(path.c_str());
  }
}

}  // namespace

Result<std::vector<std::string>> Storage::migrate_presets() const {
  std::vector<std::string> notes;
  const stdfs::path presets = presets_dir();
  remove_stale_temporaries(presets);
  remove_stale_temporaries(app_data_dir());

  const stdfs::path camera_list = presets / kLegacyCameraList;
  if (entry_exists(camera_list)) {
    if (::unlink(camera_list.c_str()) != 0) return fail(last_os_error_text());
    notes.emplace_back(kRemovedCameraListNote);
  }

  if (auto home = platform::home_dir()) {
    const stdfs::path legacy = *home / kLegacyFolder / kCustomConfigFileName;
    const stdfs::path current = custom_config_path();
    if (entry_exists(legacy) && !entry_exists(current)) {
      auto copied = copy_contents(legacy, current);
      if (!copied) return copied.failure();
      notes.push_back(fill(kMovedConfigNote, kCustomConfigFileName));
    }
  }

  // The listing is taken whole first, so that a renamed file is not met twice.
  auto raw_names = list_folder(presets);
  if (!raw_names) return notes;

  for (std::string raw_name : *raw_names) {
    std::string name = text::to_utf8_lossy(raw_name);
    if (!name.ends_with(kPresetSuffix)) continue;
    const std::optional<PresetKind> kind = kind_of_file_name(name);
    if (!kind) continue;

    if (raw_name.find(' ') != std::string::npos) {
      std::string new_raw = raw_name;
      for (char& c : new_raw) {
        if (c == ' ') c = '_';
      }
      if (!entry_exists(presets / new_raw)) {
        if (std::rename((presets / raw_name).c_str(), (presets / new_raw).c_str()) != 0) {
          return fail(last_os_error_text());
        }
        std::string new_name = text::to_utf8_lossy(new_raw);
        notes.push_back(fill(kRenamedNote, name, new_name));
        raw_name = std::move(new_raw);
        name = std::move(new_name);
      }
    }

    if (*kind == PresetKind::kCamera) continue;
    const stdfs::path path = presets / raw_name;
    auto text = text::read_text_file(path);
    if (!text) continue;
    Rewrite rewrite = rewrite_icons(*text, *kind);
    if (!rewrite.changed) continue;
    std::string joined;
    for (const std::string& line : rewrite.lines) {
      joined += line;
      joined += '\n';
    }
    auto written = fs::replace_file(path, joined);
    if (!written) return written.failure();
    notes.push_back(fill(kRewroteIconNote, name));
  }
  return notes;
}

}  // namespace gl::storage
