// Where the journal of temporary files written outside the app folders lives.
#pragma once

#include <filesystem>

#include "platform/folders.h"

namespace gl::platform {

/// The journal folder inside the app data folder; empty when there is no per-user data folder.
inline std::filesystem::path pending_journal_dir() {
  auto data = data_dir();
  if (!data) return {};
  return *data / kAppDataFolder / "pending_writes";
}

}  // namespace gl::platform
