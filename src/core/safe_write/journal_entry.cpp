// The entries of the journal of pending writes: their text, read back, and the walk without
// links to what they name.
#include "core/safe_write/journal_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/text/text.h"

namespace gl::fs::journal {
namespace {

// An entry is a file of its own in the journal, named after the temporary it records (or with
// a fresh name of that form), holding
//
//   {kind}\n
//   folder {device} {inode}\n
//   {path}\0
//   inode {device} {inode}\n        (once the object exists)
//
// where {kind} is "file" or "folder", the first pair is the folder holding the object and
// {path} is absolute with that folder's links resolved. The path ends in a NUL, which no
// path holds, so that any name (one with a line break too) reads back as it was written.
// A file being filled in place from a whole copy of its new bytes has the kind "copy-in";
// {path} and the inode are then the copy's, and four or five more fields follow:
//
//   copy {length} {seconds} {nanoseconds}\n  (the copy's length and change time)
//   target {device} {inode}\n
//   {target's name, in the same folder}\0
//   state {length} {seconds} {nanoseconds}\n  (the target as the copy last left it; each
//                                              number 20 digits wide, rewritten in place)
//   kept\n                          (a start kept the copy for the user)
//
// Once the target is whole and synced, and before the copy is removed, the entry is rewritten
// as the copy's own "file" entry: a copy-in entry whose copy is gone was cut short by someone
// else's removal, never by its own end.
//
// An entry of the previous version has, instead of the state, at most
//
//   left {seconds} {nanoseconds}\n  (the target's change time, once its writer gave up)

constexpr std::string_view kFileTag = "file";
constexpr std::string_view kFolderTag = "folder";
constexpr std::string_view kCopyInTag = "copy-in";
constexpr std::string_view kFolderField = "folder ";
constexpr std::string_view kInodeField = "inode ";
constexpr std::string_view kCopyField = "copy ";
constexpr std::string_view kTargetField = "target ";
constexpr std::string_view kStateField = "state ";
constexpr std::string_view kLeftField = "left ";
constexpr std::string_view kKeptLine = "kept\n";
constexpr int kStateDigits = 20;  // the digits of the largest 64-bit number
// Far above any entry (a path is at most 4096 bytes): a larger file is no entry of ours.
constexpr std::size_t kMaxEntryBytes = 16384;

std::string identity_text(std::string_view field, const Identity& identity) {
  return std::string(field) + std::to_string(identity.device) + " " +
         std::to_string(identity.inode) + "\n";
}

std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.size() > static_cast<std::size_t>(kStateDigits)) return std::nullopt;
  return text::digits_value(digits);
}

// "{field}" and `count` numbers apart by blanks and ended by "\n" at the start of `text`,
// taken off it.
std::optional<std::vector<std::uint64_t>> take_numbers(std::string_view& text,
                                                       std::string_view field, std::size_t count) {
  if (!text.starts_with(field)) return std::nullopt;
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(field.size(), end - field.size());
  std::vector<std::uint64_t> numbers;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t space = i + 1 < count ? rest.find(' ') : rest.size();
    if (space == std::string_view::npos) return std::nullopt;
    auto number = parse_number(rest.substr(0, space));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    rest.remove_prefix(std::min(rest.size(), space + 1));
  }
  text.remove_prefix(end + 1);
  return numbers;
}

std::optional<Identity> take_identity(std::string_view& text, std::string_view field) {
  auto numbers = take_numbers(text, field, 2);
  if (!numbers) return std::nullopt;
  return Identity{(*numbers)[0], (*numbers)[1]};
}

// Up to a NUL at the start of `text`, taken off it with the NUL.
std::optional<std::string> take_name(std::string_view& text) {
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  std::string name(text.substr(0, end));
  text.remove_prefix(end + 1);
  return name;
}

// The rest of a copy-in entry after the copy's inode: the copy's length and change time, the
// target, and how the copy left it.
bool parse_copy_in_fields(std::string_view text, Recorded& recorded) {
  auto copy = take_numbers(text, kCopyField, 3);
  if (!copy) return false;
  recorded.copy_size = (*copy)[0];
  recorded.copy_changed = ChangeTime{(*copy)[1], (*copy)[2]};
  auto target = take_identity(text, kTargetField);
  if (!target) return false;
  recorded.target = *target;
  auto name = take_name(text);
  if (!name) return false;
  recorded.target_name = std::move(*name);
  if (text.starts_with(kLeftField)) {
    auto left = take_numbers(text, kLeftField, 2);
    if (!left) return false;
    recorded.left = ChangeTime{(*left)[0], (*left)[1]};
  } else if (!text.empty()) {
    auto state = take_numbers(text, kStateField, 3);
    if (!state) return false;
    recorded.state = TargetState{(*state)[0], ChangeTime{(*state)[1], (*state)[2]}};
    if (text == kKeptLine) {
      recorded.kept = true;
      text = {};
    }
  }
  return text.empty();
}

std::string padded(std::uint64_t number) {
  char digits[kStateDigits + 1];
  std::snprintf(digits, sizeof digits, "%0*llu", kStateDigits,
                static_cast<unsigned long long>(number));
  return digits;
}

}  // namespace

Identity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

ChangeTime change_time_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_ctim.tv_sec),
          static_cast<std::uint64_t>(info.st_ctim.tv_nsec)};
}

TargetState target_state_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_size), change_time_of(info)};
}

std::string inode_line(const Identity& object) { return identity_text(kInodeField, object); }

std::string state_line(const TargetState& state) {
  return std::string(kStateField) + padded(state.size) + " " + padded(state.changed.seconds) + " " +
         padded(state.changed.nanoseconds) + "\n";
}

std::size_t state_line_size() { return kStateField.size() + 3 * kStateDigits + 3; }

std::string_view kept_line() { return kKeptLine; }

std::string entry_text(const Recorded& recorded) {
  std::string_view tag = kFileTag;
  if (recorded.kind == Recorded::Kind::kFolder) tag = kFolderTag;
  if (recorded.kind == Recorded::Kind::kCopyIn) tag = kCopyInTag;
  std::string text =
      std::string(tag) + "\n" + identity_text(kFolderField, recorded.folder) + recorded.path + '\0';
  if (recorded.object) text += identity_text(kInodeField, *recorded.object);
  if (recorded.kind != Recorded::Kind::kCopyIn) return text;
  text += std::string(kCopyField) + std::to_string(recorded.copy_size) + " " +
          std::to_string(recorded.copy_changed.seconds) + " " +
          std::to_string(recorded.copy_changed.nanoseconds) + "\n" +
          identity_text(kTargetField, recorded.target) + recorded.target_name + '\0';
  if (recorded.state) text += state_line(*recorded.state);
  if (recorded.kept) text += kKeptLine;
  return text;
}

void record_state(int entry, off_t at, int target) {
  struct stat info;
  if (::fstat(target, &info) != 0) return;
  const std::string line = state_line(target_state_of(info));
  (void)::pwrite(entry, line.data(), line.size(), at);
}

Recorded leftover_copy(const Recorded& copy_in) {
  Recorded file;
  file.kind = Recorded::Kind::kFile;
  file.folder = copy_in.folder;
  file.object = copy_in.object;
  file.path = copy_in.path;
  return file;
}

bool rewrite_entry(int entry, const Recorded& recorded) {
  const std::string text = entry_text(recorded);
  return ::pwrite(entry, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ::ftruncate(entry, static_cast<off_t>(text.size())) == 0 && ::fsync(entry) == 0;
}

std::optional<Recorded> parse_entry(std::string_view text) {
  Recorded recorded;
  const std::size_t line = text.find('\n');
  if (line == std::string_view::npos) return std::nullopt;
  const std::string_view tag = text.substr(0, line);
  if (tag == kFolderTag) {
    recorded.kind = Recorded::Kind::kFolder;
  } else if (tag == kCopyInTag) {
    recorded.kind = Recorded::Kind::kCopyIn;
  } else if (tag != kFileTag) {
    return std::nullopt;
  }
  text.remove_prefix(line + 1);
  auto folder = take_identity(text, kFolderField);
  if (!folder) return std::nullopt;
  recorded.folder = *folder;
  auto path = take_name(text);
  if (!path) return std::nullopt;
  recorded.path = std::move(*path);
  if (!text.empty()) {
    recorded.object = take_identity(text, kInodeField);
    if (!recorded.object) return std::nullopt;
  }
  if (recorded.kind == Recorded::Kind::kCopyIn) {
    if (!recorded.object || !parse_copy_in_fields(text, recorded)) return std::nullopt;
  } else if (!text.empty()) {
    return std::nullopt;
  }
  return recorded;
}

std::optional<Recorded> read_entry(int fd, const struct stat& info) {
  if (static_cast<std::uint64_t>(info.st_size) > kMaxEntryBytes) return std::nullopt;
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    return std::nullopt;
  }
  return parse_entry(text);
}

std::optional<SplitPath> split_absolute(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  SplitPath split;
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    if (part == "." || part == "..") return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  split.name = std::move(parts.back());
  parts.pop_back();
  split.folders = std::move(parts);
  return split;
}

UniqueFd open_folder_without_links(const std::vector<std::string>& folders) {
  UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : folders) {
    if (!at) break;
    at = UniqueFd(::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return at;
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<OpenedFolder> open_recorded_folder(const Recorded& recorded) {
  auto split = split_absolute(recorded.path);
  if (!split) return std::nullopt;
  UniqueFd folder = open_folder_without_links(split->folders);
  struct stat info;
  if (!folder || ::fstat(folder.get(), &info) != 0 || identity_of(info) != recorded.folder) {
    return std::nullopt;
  }
  return OpenedFolder{std::move(*split), std::move(folder)};
}

}  // namespace gl::fs::journal
