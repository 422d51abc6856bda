// Copying extended attributes with the xattr system calls, so that ACLs travel as the kernel
// stores them ("system.posix_acl_access") and no library decides which names matter.
#include "core/files/extended_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/os_error.h"

namespace gl::fs {
namespace {

// What a file system or the caller's rights say to an attribute: no support for its
// namespace, not allowed, too large for this file system, a name it does not take.
bool refused(int error) {
  // EOPNOTSUPP is ENOTSUP on Linux.
  return error == EOPNOTSUPP || error == EPERM || error == EACCES || error == E2BIG ||
         error == EINVAL;
}

// Calls `get(buffer, size)` (a list or get call of the xattr family) until the buffer holds
// the whole answer: an attribute may grow between asking its size and reading it.
template <class Get>
Result<std::string> read_sized(Get get, int& error) {
  std::string bytes;
  for (;;) {
    const ssize_t needed = get(nullptr, 0);
    if (needed < 0) {
      error = errno;
      return fail(os_error_text(error));
    }
    bytes.resize(static_cast<std::size_t>(needed));
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      error = 0;
      return bytes;
    }
    if (errno != ERANGE) {
      error = errno;
      return fail(os_error_text(error));
    }
  }
}

// The attribute names of a list answer (each ends in a NUL byte), of `list(buffer, size)`. A
// file system without extended attributes has none.
template <class List>
Result<std::vector<std::string>> names_of(List list_call) {
  int error = 0;
  auto list = read_sized(list_call, error);
  if (!list) {
    if (refused(error)) return std::vector<std::string>{};
    return list.failure();
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list->size();) {
    const std::size_t end = list->find('\0', at);
    const std::size_t stop = end == std::string::npos ? list->size() : end;
    if (stop > at) names.push_back(list->substr(at, stop - at));
    at = stop + 1;
  }
  return names;
}

}  // namespace

Result<void> copy_extended_attributes(const std::filesystem::path& from, int to) {
  auto wanted = names_of(
      [&](char* buffer, std::size_t size) { return ::listxattr(from.c_str(), buffer, size); });
  if (!wanted) return wanted.failure();
  auto present =
      names_of([&](char* buffer, std::size_t size) { return ::flistxattr(to, buffer, size); });
  if (!present) return present.failure();

  for (const std::string& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) != wanted->end()) continue;
    if (::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA && !refused(errno)) {
      return fail(last_os_error_text());
    }
  }
  for (const std::string& name : *wanted) {
    int error = 0;
    auto value = read_sized(
        [&](char* buffer, std::size_t size) {
          return ::getxattr(from.c_str(), name.c_str(), buffer, size);
        },
        error);
    if (!value) {
      // Gone since the list was read, or not ours to read: nothing to carry over.
      if (error == ENODATA || refused(error)) continue;
      return value.failure();
    }
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0 && !refused(errno)) {
      return fail(last_os_error_text());
    }
  }
  return ok();
}

}  // namespace gl::fs
