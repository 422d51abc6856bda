#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh), builds the page (frontend/dist), then configures
# and builds everything into build/.
# GL_JOBS sets the number of parallel build jobs (default: all cores); GL_BUILD_TYPE the CMake
# build type (default RelWithDebInfo; CI uses CI: optimised, without debug information).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
# The page first: the program embeds its built files.
(cd frontend && npm run --silent build)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${GL_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j "${GL_JOBS:-$(nproc)}"
