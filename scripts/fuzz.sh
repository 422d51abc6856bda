#!/usr/bin/env bash
# Runs one fuzz target (tests/fuzz/<name>_fuzz.cpp) under libFuzzer for longer than the test
# suite does: builds it in build/ first (scripts/build.sh), then fuzzes from its seeds and the
# corpus kept in build/tests/fuzz/corpus_<name>, for SECONDS (default 600).
#
#   scripts/fuzz.sh backup 1200              # twenty minutes
#   scripts/fuzz.sh json 60 -jobs=2          # more libFuzzer options after the time
#   scripts/fuzz.sh --list                   # the targets
#
# Whatever it finds (crash-*, leak-*, timeout-*, oom-* inputs) lands in
# build/tests/fuzz/findings/<name>/; replay one with `build/tests/fuzz/bin/fuzz_<name> FILE`.
# The temporary homes go to /dev/shm where it exists (the preset store syncs every write). As
# root the target runs in a network namespace of its own with only the loopback device, so
# nothing it is answered can make the program reach beyond this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ] || [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh NAME [SECONDS] [libFuzzer options…]; NAME one of:"
  ls tests/fuzz/*_fuzz.cpp | sed -E 's|.*/(.*)_fuzz\.cpp|  \1|'
  [ $# -ge 1 ]
  exit
fi
name=$1
seconds=${2:-600}
shift $(($# >= 2 ? 2 : 1))
if [ ! -f "tests/fuzz/${name}_fuzz.cpp" ]; then
  echo "No fuzz target '$name' (tests/fuzz/${name}_fuzz.cpp)" >&2
  exit 2
fi

# The build type build/ has already (CI's, say), so that building one target reconfigures nothing.
if [ -z "${GL_BUILD_TYPE:-}" ] && [ -f build/CMakeCache.txt ]; then
  GL_BUILD_TYPE=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' build/CMakeCache.txt)
  export GL_BUILD_TYPE
fi
./scripts/build.sh "fuzz_$name"
binary="build/tests/fuzz/bin/fuzz_$name"
corpus="build/tests/fuzz/corpus_$name"
findings="build/tests/fuzz/findings/$name"
mkdir -p "$corpus" "$findings"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

command=("$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10
  -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus" "tests/fuzz/corpus/$name")
if [ "$(id -u)" = 0 ] && unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "${command[@]}"
fi
exec "${command[@]}"
