#!/usr/bin/env bash
# Runs every test of a build directory the way `make test` does: each test once, except the
# end-to-end journeys (label e2e), which a busy machine can make stumble; a journey that fails is
# run once more, and the retry is named. Ends with one line: "N passed, N failed". A second
# argument names a label whose tests are left out (`make test` leaves out "ui": `make check` ran
# the interface's type check and units just before).
#
#   scripts/ctest.sh BUILD_DIR [SKIPPED_LABEL]
set -uo pipefail

build=${1:?usage: scripts/ctest.sh BUILD_DIR [SKIPPED_LABEL]}
skipped=${2:+|^$2\$}
cd "$build" || exit 2
# Each test gives the program a HOME of its own; its places must follow that HOME.
unset XDG_DATA_HOME XDG_STATE_HOME XDG_CONFIG_HOME
options=(--output-on-failure --timeout 1200)

passed=0
failed=0
# Adds up one run's closing summary: "97% tests passed, 1 tests failed out of 40". With
# "passed-only", leaves its failures out: they are retried.
count() {
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  [[ -n $summary ]] || return 0
  local run_failed total
  run_failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((passed + total - run_failed))
  [[ ${2:-} == passed-only ]] || failed=$((failed + run_failed))
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT

ctest "${options[@]}" --label-exclude "^e2e\$$skipped" | tee "$log"
count "$log"

if ctest "${options[@]}" --label-regex e2e | tee "$log"; then
  count "$log"
else
  count "$log" passed-only
  echo "Retrying once: $(sed -n 's/^[0-9]*://p' Testing/Temporary/LastTestsFailed.log | tr '\n' ' ')"
  ctest "${options[@]}" --rerun-failed | tee "$log"
  count "$log"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
