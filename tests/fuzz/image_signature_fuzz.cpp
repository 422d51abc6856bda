// Fuzz target for the image check: a file name, then a file's bytes, judged as bytes and as a
// file. Nothing reads past the bytes given (AddressSanitizer sees to that); the verdict is the
// one the signature table gives, worked out here from the table's rows alone; the file and the
// bytes are judged alike.
//
// Input: the file name up to the first '\n' (none: no name), then one byte k, then the file's
// first bytes; the file is those bytes followed by k KiB of zeros, so that the raws' least
// size is reached by small inputs.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/image_signature.h"

namespace {

using namespace gl::image;

void require(bool condition) {
  if (!condition) std::abort();
}

// The same questions as the module's, answered from the rows of the table.
bool carries(const Signature& row, std::string_view head) {
  if (head.size() < row.offset + row.bytes.size()) return false;
  for (std::size_t i = 0; i < row.bytes.size(); ++i) {
    if (head[row.offset + i] != row.bytes[i]) return false;
  }
  return true;
}

std::optional<Format> first_carried(std::string_view head) {
  for (const auto& row : signatures()) {
    if (carries(row, head)) return row.format;
  }
  return std::nullopt;
}

bool carries_any_of(Format format, std::string_view head) {
  for (const auto& row : signatures()) {
    if (row.format == format && carries(row, head)) return true;
  }
  return false;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<Format> named_by_table(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = lower(name.substr(dot + 1));
  for (const auto& format : formats()) {
    for (auto taken : format.extensions) {
      if (taken == extension) return format.format;
    }
  }
  return std::nullopt;
}

Verdict judge_as_file(std::string_view name, std::string_view bytes, std::size_t extra) {
  const int fd = ::memfd_create("image", 0);
  require(fd >= 0);
  require(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  require(::ftruncate(fd, static_cast<off_t>(bytes.size() + extra)) == 0);
  Verdict verdict = judge_file(fd, name);
  ::close(fd);
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto line_end = input.find('\n');
  std::string_view name;
  if (line_end != std::string_view::npos) {
    name = input.substr(0, line_end);
    input.remove_prefix(line_end + 1);
  }
  std::size_t extra = 0;
  if (!input.empty()) {
    extra = static_cast<unsigned char>(input.front()) * std::size_t{1024};
    input.remove_prefix(1);
  }
  const std::uint64_t file_size = input.size() + extra;
  // The file's first bytes as the rule reads them, in a buffer of exactly their size, so that
  // a read past them is caught.
  const std::size_t head_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kHeadBytes));
  const auto head_bytes = std::make_unique<char[]>(head_size);
  for (std::size_t i = 0; i < head_size; ++i) head_bytes[i] = i < input.size() ? input[i] : '\0';
  const std::string_view head(head_bytes.get(), head_size);

  require(format_named(name) == named_by_table(name));
  require(format_of(head) == first_carried(head));
  for (const auto& format : formats()) {
    require(starts_as(format.format, head) == carries_any_of(format.format, head));
  }

  const Verdict verdict = judge(name, head, file_size);
  const auto named = named_by_table(name);
  bool expected = false;
  if (named) {
    const FormatInfo& format = info(*named);
    const bool agrees = carries_any_of(*named, head) || (format.headerless && !first_carried(head));
    expected = agrees && file_size >= format.min_size;
  }
  require(verdict.image == expected);
  if (verdict.image) require(verdict.problem.empty());
  // A name is given only for bytes of a format with advice, and never the one already named.
  if (verdict.problem.starts_with("it looks like ")) {
    const auto found = first_carried(head);
    require(found && found != named && !info(*found).advice.empty());
    require(verdict.problem.ends_with(info(*found).advice));
  }
  // A longer head than the file holds counts only as far as the file goes.
  if (!head.empty()) {
    const Verdict cut = judge(name, head, head.size() - 1);
    const Verdict short_head = judge(name, head.substr(0, head.size() - 1), head.size() - 1);
    require(cut.image == short_head.image && cut.problem == short_head.problem);
  }

  const Verdict on_disk = judge_as_file(name, input, extra);
  require(on_disk.image == verdict.image && on_disk.problem == verdict.problem);
  return 0;
}
