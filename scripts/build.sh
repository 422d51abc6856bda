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
# build was made from, so a start with nothing changed builds no page.
node frontend/scripts/buildPage.mjs build/page-build.stamp
build_type="${GL_BUILD_TYPE:-RelWithDebInfo}"
# Configured once per build type; after that ninja runs CMake again itself when a CMakeLists.txt
# or a globbed folder changed.
if [ ! -f build/build.ninja ] || ! grep -qxF "CMAKE_BUILD_TYPE:STRING=$build_type" build/CMakeCache.txt; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
fi
cmake --build build -j "${GL_JOBS:-$(nproc)}" ${1:+--target "$@"}
