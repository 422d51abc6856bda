#!/usr/bin/env bash
# Installs what is missing, builds the page and the window program (with the helper tools it
# runs; no tests, no benchmarks), and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/build.sh grainledger
exec build/grainledger "$@"
