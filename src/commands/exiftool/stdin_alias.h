// A name with a photo's extension that leads to ExifTool's standard input, for the formats
// ExifTool tells by their name as well as by their bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/process/process.h"
#include "core/result.h"
#include "core/safe_write/pending_journal.h"

namespace gl::exiftool {

/// "{folder}/grainledger-stdin-XXXXXX/photo{extension}", a link to "/dev/stdin", where {folder} is
/// the folder that holds the journal of pending writes `journal` and the X are six letters or
/// digits. The folder is this user's alone (0700), so no one else can put anything at that
/// name, and it is journalled before it is made, so that a start after a kill removes it with
/// the link (fs::remove_journaled_temporaries). Every child that process::run starts on this
/// thread while it lives holds the entry's lock. Removed with this object.
class StdinAlias {
 public:
  explicit StdinAlias(std::filesystem::path journal) : journal_(std::move(journal)) {}
  StdinAlias(const StdinAlias&) = delete;
  StdinAlias& operator=(const StdinAlias&) = delete;
  ~StdinAlias();

  /// Makes the folder and the link; call it on the thread that runs the child. Error:
  /// "no app data dir" without a journal, else the OS text of the step that failed (nothing
  /// is left then).
  Result<void> create(const std::string& extension);

  /// The link; empty before create() succeeded.
  const std::filesystem::path& path() const { return path_; }

 private:
  void remove();

  std::filesystem::path journal_;
  std::filesystem::path path_;
  fs::PendingEntry entry_;
  std::optional<process::KeptOpenByChildren> kept_;
};

}  // namespace gl::exiftool
