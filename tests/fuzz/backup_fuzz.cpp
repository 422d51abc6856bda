// Fuzz target for backup archives as the program meets them: any bytes, in a file, through
// parse_backup and the preview, import and export commands (see backup_checks.h). Seeds: the
// program's own exports and hand-built archives of the reader's edge cases.
#include <cstddef>
#include <cstdint>

#include "fuzz/backup_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gl::fuzz::BackupChecks checks;
  checks.check(gl::fuzz::text_of(data, size));
  return 0;
}
