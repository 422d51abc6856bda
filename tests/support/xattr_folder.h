// A folder on a file system that keeps user extended attributes, for the tests of what a
// write does to them: the test's own folder when its file system keeps them, else one made in
// the build folder (a tmpfs /tmp may not keep them).
#pragma once

#include <stdlib.h>
#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace gl::testing {

/// Where a test can set user.* attributes, or why there is no such place.
///
///   gl::testing::XattrFolder folder(home_.root());
///   if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
class XattrFolder {
 public:
  explicit XattrFolder(const std::filesystem::path& preferred) {
    if (keeps_attributes(preferred)) {
      path_ = preferred;
      return;
    }
    std::string pattern = (std::filesystem::path(GL_BINARY_DIR) / "xattr-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr && keeps_attributes(pattern)) {
      path_ = made_ = pattern;
      return;
    }
    if (!pattern.ends_with("XXXXXX")) std::filesystem::remove_all(pattern);
    why_not_ = "no file system here keeps user.* extended attributes (tried " + preferred.string() +
               " and " + GL_BINARY_DIR + ")";
  }
  ~XattrFolder() {
    std::error_code ignored;
    if (!made_.empty()) std::filesystem::remove_all(made_, ignored);
  }
  XattrFolder(const XattrFolder&) = delete;
  XattrFolder& operator=(const XattrFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& why_not() const { return why_not_; }

 private:
  static bool keeps_attributes(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".xattr-probe";
    std::ofstream(probe).put('x');
    const bool kept = ::setxattr(probe.c_str(), "user.grainledger.probe", "1", 1, 0) == 0;
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return kept;
  }

  std::filesystem::path path_;
  std::filesystem::path made_;
  std::string why_not_;
};

/// Every extended attribute of `path` (links not followed) with its value, as the kernel gives
/// them back.
inline std::map<std::string, std::string> attributes_of(const std::filesystem::path& path) {
  std::map<std::string, std::string> out;
  std::string names(65536, '\0');
  const ssize_t listed = ::llistxattr(path.c_str(), names.data(), names.size());
  if (listed <= 0) return out;
  names.resize(static_cast<std::size_t>(listed));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) out[name] = value.substr(0, static_cast<std::size_t>(got));
  }
  return out;
}

/// Sets one attribute of `path`; whether the file system took it.
inline bool set_attribute(const std::filesystem::path& path, const std::string& name,
                          const std::string& value) {
  return ::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

/// A "system.posix_acl_access" value, as setfacl -m u:{uid}:r writes it on a 0640 file: the
/// owner rw, the named user r, the group r, a mask r, others nothing.
inline std::string access_acl_with_user(std::uint32_t uid) {
  std::string bytes;
  const auto put16 = [&](std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 0xff));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  const auto put32 = [&](std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v & 0xffff));
    put16(static_cast<std::uint16_t>(v >> 16));
  };
  constexpr std::uint32_t kUndefinedId = 0xffffffff;
  put32(2);  // the format's version
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, kUndefinedId},   // the owner
                 {0x02, 4, uid},            // a named user
                 {0x04, 4, kUndefinedId},   // the owning group
                 {0x10, 4, kUndefinedId},   // the mask
                 {0x20, 0, kUndefinedId}};  // others
  for (const auto& e : entries) {
    put16(e.tag);
    put16(e.perm);
    put32(e.id);
  }
  return bytes;
}

}  // namespace gl::testing
