#!/usr/bin/env bash
# Installs what is missing, builds, and starts GrainLedger. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/build.sh

if [ -x build/grainledger ]; then
  exec build/grainledger "$@"
fi
if [ -x build/grainledger-cli ]; then
  echo "The GrainLedger window has not landed yet; starting the command-line tool" \
    "build/grainledger-cli instead." >&2
  exec build/grainledger-cli "$@"
fi
echo "Neither the GrainLedger window (build/grainledger) nor its command-line tool" \
  "(build/grainledger-cli) has landed yet: there is nothing to start. The back end and its" \
  "tests are built; run ./scripts/test.sh to run them." >&2
exit 1
