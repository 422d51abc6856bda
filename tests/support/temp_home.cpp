// Temporary HOME/XDG folders and environment variables for tests.
#include "support/temp_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/folders.h"

namespace gl::testing {
namespace {

// Treats each environment change as a scoped object: ScopedEnv reads the old value with current()
// before assign() writes the new one, and assigns the old one back at the end. TempHome stacks
// such objects over a fresh folder, and PathPrepend holds one for PATH. The environment belongs to
// the whole process, so overlapping scopes on one variable must end in reverse order.
std::optional<std::string> current(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void assign(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

// Members initialise in declaration order, so previous_ reads the filled name_ and not the
// moved-from parameter.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(current(name_)) {
  assign(name_, value);
}

ScopedEnv::~ScopedEnv() { assign(name_, previous_); }

TempHome::TempHome(Options options) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset: both give /tmp/gl-test-XXXXXX.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/gl-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  root_ = pattern;
  // home() needs no entry, since creating data() makes it as a parent.
  for (const auto& folder : {data(), cache(), config(), state(), tmp()}) {
    std::filesystem::create_directories(folder);
  }
  set("HOME", home());
  set("XDG_DATA_HOME", data());
  set("XDG_CACHE_HOME", cache());
  set("XDG_CONFIG_HOME", config());
  set("XDG_STATE_HOME", state());
  if (options.set_tmpdir) set("TMPDIR", tmp());
}

TempHome::~TempHome() {
  while (!variables_.empty()) variables_.pop_back();
  std::error_code ignored;
  // Tests may leave read-only folders behind; give write permission back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second test the chmod would reach a link's target
    // outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      ::chmod(it->path().c_str(), 0700);
    }
  }
  std::filesystem::remove_all(root_, ignored);
}

void TempHome::set(const std::string& name, const std::optional<std::filesystem::path>& value) {
  // ScopedEnv can't be copied or moved, so the vector holds pointers to let it grow.
  variables_.push_back(std::make_unique<ScopedEnv>(
      name, value ? std::optional<std::string>(value->string()) : std::nullopt));
}

NoAccountHome::NoAccountHome() {
  platform::set_account_home_lookup([] { return std::optional<std::filesystem::path>(); });
}
NoAccountHome::~NoAccountHome() { platform::set_account_home_lookup(nullptr); }

PathPrepend::PathPrepend(const std::filesystem::path& folder)
    : path_("PATH", folder.string() + (current("PATH") ? ":" + *current("PATH") : "")) {}

std::filesystem::path write_script(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& body) {
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  {
    // The inner block closes the stream, because Linux refuses to run a file still open for
    // writing.
    std::ofstream out(path, std::ios::trunc);
    out << "#!/bin/sh\n" << body << "\n";
  }
  std::filesystem::permissions(path, std::filesystem::perms(0755));
  return path;
}

}  // namespace gl::testing
