#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh), builds the page (frontend/dist) when a file it is
# made from changed, then configures build/ and builds the ninja targets given as arguments
# (default: everything, tests and benchmarks included).
# GL_JOBS sets the number of parallel build jobs (default: all cores); GL_BUILD_TYPE the CMake
# build type (default RelWithDebInfo; CI uses CI: optimised, without debug information, and
# warnings as errors).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
# The page first: the program embeds its built files. The stamp remembers what the last page
# build was made from, so a start with nothing changed builds no page. Reading the stamp means
# a node start and a digest of every file of the page; before that, a look at the change times
# (which neither a copy, an unpack nor touch can set back) skips both when no file of the page
# changed since the last check and the checkout is at the same commit (which the page carries).
seen=build/page-inputs.seen
commit=$(git rev-parse HEAD 2>/dev/null || true)
if [ -f "$seen" ] && [ -f frontend/dist/index.html ] && [ "$(cat "$seen")" = "$commit" ] &&
  [ -z "$(find frontend \( -path frontend/node_modules -o -path frontend/browser-output \) -prune \
    -o -cnewer "$seen" -print -quit)" ] &&
  [ -z "$(find frontend/node_modules/.package-lock.json -cnewer "$seen" 2>/dev/null)" ]; then
  echo "The page is up to date."
else
  mkdir -p build
  # Written before the check: a file changed while it runs is newer, and is looked at next time.
  printf '%s' "$commit" >"$seen.next"
  node frontend/scripts/buildPage.mjs build/page-build.stamp
  mv -f "$seen.next" "$seen"
fi
build_type="${GL_BUILD_TYPE:-RelWithDebInfo}"
# Configured once per build type; after that ninja runs CMake again itself when a CMakeLists.txt
# or a globbed folder changed.
if [ ! -f build/build.ninja ] || ! grep -qxF "CMAKE_BUILD_TYPE:STRING=$build_type" build/CMakeCache.txt; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
fi
# Ninja itself, without `cmake --build` in front of it: one process less on every start.
ninja -C build -j "${GL_JOBS:-$(nproc)}" "$@"
