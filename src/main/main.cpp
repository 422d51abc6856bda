// The GrainLedger program's entry.
#include "core/process/open_files_limit.h"
#include "main/program.h"

int main() {
  gl::open_files::raise_soft_limit();
  return gl::program::run({});
}
