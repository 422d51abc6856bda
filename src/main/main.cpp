// The GrainLedger program's entry.
#include "main/program.h"

int main() { return gl::program::run({}); }
