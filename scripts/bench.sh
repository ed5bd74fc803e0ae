#!/usr/bin/env bash
# Runs the benchmarks: native (Google Benchmark) and the program in a real window.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
echo "== binary: $(stat -c %s "$build/lockwren") bytes ($build/lockwren)"
if [ -x "$build/bench/lockwren_bench" ]; then
  echo "== native rows: Debian's Google Benchmark library is built as DEBUG (its warning below);" \
    "that is the harness's build, the code it times is this build's ($build)"
  "$build/bench/lockwren_bench" --benchmark_counters_tabular=true
fi
for script in bench/*.mjs; do
  echo "== $script"
  LOCKWREN_BUILD_DIR="$PWD/$build" node "$script"
done
