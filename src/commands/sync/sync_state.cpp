// Reading and writing "sync_state.json".
#include "commands/sync/sync_state.h"

#include <unistd.h>

#include "core/files/fs.h"
#include "core/text/text.h"

namespace gl::sync {
// Loads and saves the sync state as one JSON file in the app data folder, with a map codec that
// refuses repeated paths on reading. Neither read_state nor write_state takes the lock, so a
// caller that reads, changes and writes back must hold the result of lock_state throughout.
DocStates DocStatesCodec::read(json::Source& source) {
  DocStates docs;
  source.begin_object("a map");
  while (auto key = source.next_key()) {
    // Checked before emplace, which would silently keep the first entry and drop the second.
    if (docs.count(*key)) source.fail("duplicate field `" + *key + "`");
    DocState state = json::Codec<DocState>::read(source);
    docs.emplace(std::move(*key), std::move(state));
  }
  return docs;
}

// Needs no check for duplicates, as the keys of a map are unique.
json::Ordered DocStatesCodec::write(const DocStates& docs) {
  return json::Codec<DocStates>::write(docs);
}

SyncState read_state(const std::filesystem::path& app_data_dir) {
  auto text = text::read_text_file(app_data_dir / kStateFileName);
  if (!text) return {};
  auto state = json::from_text<SyncState>(*text);
  if (!state) return {};
  return std::move(state).value();
}

std::string state_file_text(const SyncState& state) {
  return json::write_pretty(json::to_json(state));
}

Result<void> write_state(const std::filesystem::path& app_data_dir, const SyncState& state) {
  return fs::replace_file(app_data_dir / kStateFileName, state_file_text(state), 0644);
}

Result<fs::FileLock> lock_state(const std::filesystem::path& app_data_dir) {
  return fs::lock_for(app_data_dir / kStateFileName);
}

void remove_state(const std::filesystem::path& app_data_dir) {
  ::unlink((app_data_dir / kStateFileName).c_str());
}

}  // namespace gl::sync
