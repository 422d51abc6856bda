#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite; the last line is ctest's summary.
#
# Each suite is one function below, listed once in SUITES. A suite prints its own output and
# calls `record <name> <passed> <failed>`; .ci/run adds those numbers up (GL_TEST_SUMMARY
# names the file they go to). GL_JOBS sets the parallel jobs (default: all cores).
set -uo pipefail
cd "$(dirname "$0")/.."

if ! ./scripts/build.sh; then
  echo "The build failed; no test was run." >&2
  exit 1
fi

jobs="${GL_JOBS:-$(nproc)}"
summary_file="${GL_TEST_SUMMARY:-/dev/null}"
status=0
ctest_summary=""

record() {
  echo "$1 $2 $3" >>"$summary_file"
  if [ "$3" -gt 0 ]; then status=1; fi
}

# The names ctest lists under "The following tests FAILED:" in log `$1`, one a line.
ctest_failed_names() {
  sed -n '/^The following tests FAILED:/,$p' "$1" | sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|Exception|Not Run)\)$/\1/p'
}

# Runs the tests that failed in ctest log `$1` (summary line `$2`) once more, names those that
# pass then in retried_note, and leaves ctest's exit status in rerun_code and the summary line
# of the whole suite, counting only the tests that failed twice, in rerun_line.
rerun_failed_backend_tests() {
  local first_failed again still_failing total failed
  first_failed=$(ctest_failed_names "$1")
  again=$(mktemp)
  echo "Running the failed back-end tests once more:"
  ctest --test-dir build --output-on-failure --rerun-failed -j "$jobs" 2>&1 | tee "$again"
  rerun_code=${PIPESTATUS[0]}
  still_failing=$(ctest_failed_names "$again")
  rm -f "$again"
  while IFS= read -r name; do
    [ -n "$name" ] && ! grep -qxF "$name" <<<"$still_failing" && echo "  RETRIED $name" >>"$retried_note"
  done <<<"$first_failed"
  total=$(sed -E 's/^[0-9]+% tests passed, [0-9]+ tests? failed out of ([0-9]+).*/\1/' <<<"$2")
  failed=$(grep -c . <<<"$still_failing")
  if [ "$rerun_code" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  rerun_line="$(((total - failed) * 100 / total))% tests passed, $failed tests failed out of $total"
}

# The C++ back end: GoogleTest through ctest. On CI the tests that failed run once more, and
# those that pass then are named, never hidden (see retried_note).
suite_backend() {
  local log code line skipped
  log=$(mktemp)
  ctest --test-dir build --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  code=${PIPESTATUS[0]}
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  # Skipped and disabled tests are listed under "did not run"; they count as neither.
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled)\)$' "$log")
  if [ -n "$line" ] && [ "$code" -ne 0 ] && [ -n "${CI:-}" ]; then
    rerun_failed_backend_tests "$log" "$line"
    code=$rerun_code
    line=$rerun_line
  fi
  rm -f "$log"
  if [ -n "$line" ]; then
    local failed total
    failed=$(sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    ctest_summary="$line"
    record backend $((total - failed - skipped)) "$failed"
  elif [ "$code" -eq 0 ]; then
    ctest_summary="100% tests passed, 0 tests failed out of 0"
    record backend 0 0
  else
    ctest_summary="ctest failed (exit status $code) without a summary"
    record backend 0 1
  fi
  if [ "$code" -ne 0 ]; then status=1; fi
}

# Runs Vitest with `config` in frontend/ and records its counts under `name`.
vitest_suite() {
  local name=$1 config=$2 report code counts
  report=$(mktemp)
  (cd frontend && npx vitest run --config "$config" --reporter=default --reporter=json \
    --reporter=./testing/retriedTestsReporter.ts --outputFile.json="$report")
  code=$?
  # Failed tests, plus each file that failed without a failed test (it did not load or a hook
  # failed), so a broken file counts once and a failed test is not counted again with its file.
  counts=$(node -e 'try { const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const brokenFiles = r.testResults.filter((f) => f.status === "failed"
      && !f.assertionResults.some((t) => t.status === "failed")).length;
    console.log(r.numPassedTests, r.numFailedTests + brokenFiles) }
    catch { console.log("0 0") }' "$report")
  rm -f "$report"
  read -r passed failed <<<"$counts"
  if [ "$code" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  record "$name" "$passed" "$failed"
}

# The page's unit tests: Vitest on jsdom.
suite_page() {
  vitest_suite page vitest.config.ts
}

# The page in a real browser: Playwright drives Debian's Chromium against `grainledger-cli serve`.
suite_browser() {
  vitest_suite browser vitest.browser.config.ts
}

SUITES=(
  suite_backend
  suite_page
  suite_browser
)

# Back-end tests that failed and then passed on CI's second run, named again at the end (the
# Vitest suites name theirs through testing/retriedTestsReporter.ts).
retried_note=$(mktemp)
trap 'rm -f "$retried_note"' EXIT

for suite in "${SUITES[@]}"; do
  "$suite"
done

if [ -s "$retried_note" ]; then
  echo "Back-end tests that passed only on a retry:"
  cat "$retried_note"
fi

echo "$ctest_summary"
exit "$status"
