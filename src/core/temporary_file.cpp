// Temporary files beside their targets, renamed into place once whole.
#include "core/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "core/copy_in_place.h"
#include "core/file_sync.h"
#include "core/fs.h"
#include "core/os_error.h"
#include "core/random.h"
#include "core/text.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// Closes a file this process wrote (`fd`, open) or a child wrote (`fd` < 0, at `path`),
// synced first when `sync`. close may carry a delayed write error (a full disk on a network
// file system). Error: the OS text, a full disk's naming `target`.
Result<void> close_file(UniqueFd& fd, const stdfs::path& path, const stdfs::path& target,
                        bool sync) {
  Result<void> done = ok();
  if (!fd && sync) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fail(last_os_error_text());
  }
  if (!fd) return done;
  if (sync && sync_file(fd.get()) != 0) done = fail(write_error_text(errno, target));
  if (const int error = fd.close(); error != 0 && done && error != EINTR) {
    done = fail(write_error_text(error, target));
  }
  return done;
}

}  // namespace

namespace {

constexpr std::string_view kTemporaryTag = "grainledger-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;

bool all_of(std::string_view text, bool (*accept)(char)) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!accept(c)) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// The tag between the target's name and ".tmp" of a hidden name, or none.
std::optional<std::string_view> temporary_tag(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_suffix(kTemporarySuffix.size());
  const std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<long> parse_pid(std::string_view digits) {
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
  for (std::string_view rest = *tag;; ++runs) {
    const std::size_t dash = rest.find('-');
    const std::string_view run = rest.substr(0, dash);
    if (!all_of(run, is_digit) || runs > 2) return std::nullopt;
    if (runs == 0) first = run;
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  return parse_pid(first.substr(0, std::min<std::size_t>(first.size(), 9)));
}

TemporaryFile::TemporaryFile(stdfs::path target, stdfs::path journal)
    : target_(std::move(target)), path_(temporary_beside(target_)), journal_(std::move(journal)) {}

TemporaryFile::~TemporaryFile() {
  kept_.reset();
  fd_.reset();
  if (created_ && !committed_) ::unlink(path_.c_str());
}

void TemporaryFile::journal_name_for_child() {
  kept_.reset();
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  if (entry_.lock_fd() >= 0) kept_.emplace(entry_.lock_fd());
  created_ = true;
}

Result<void> TemporaryFile::create(unsigned mode) {
  entry_ = PendingEntry(journal_, path_, PendingEntry::Kind::kFile);
  fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   static_cast<mode_t>(mode)));
  if (!fd_) return fail(last_os_error_text());
  entry_.record_identity(fd_.get());
  created_ = true;
  return ok();
}

Result<void> TemporaryFile::commit() {
  struct stat info;
  const bool replacing = ::stat(target_.c_str(), &info) == 0;
  Result<void> done = close_file(fd_, path_, target_, replacing);
  if (done && ::rename(path_.c_str(), target_.c_str()) != 0) done = fail(last_os_error_text());
  committed_ = static_cast<bool>(done);
  if (committed_) {
    kept_.reset();
    entry_.done();
  }
  return done;
}

Result<void> TemporaryFile::commit_as_new() {
  Result<void> done = close_file(fd_, path_, target_, false);
  if (done) done = move_without_replacing(path_, target_);
  committed_ = static_cast<bool>(done);
  if (committed_) entry_.done();
  return done;
}

Result<void> TemporaryFile::commit_into_target() {
  if (auto closed = close_file(fd_, path_, target_, false); !closed) return closed;
  const UniqueFd from(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return fail(last_os_error_text());
  if (sync_file(from.get()) != 0) return fail(write_error_text(errno, target_));
  // Non-blocking: a FIFO put at the target's name is refused, never waited on.
  UniqueFd to(::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!to) return fail(last_os_error_text());
  // Until the target is whole again this file is the one whole copy of the new bytes: out of
  // the journal, a start after a kill in between keeps it.
  entry_.done();
  Result<void> done = copy_in_place(from.get(), to.get(), target_);
  if (const int error = to.close(); error != 0 && done && error != EINTR) {
    done = fail(write_error_text(error, target_));
  }
  if (done) ::unlink(path_.c_str());
  committed_ = static_cast<bool>(done);
  return done;
}

}  // namespace gl::fs
