#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, ASan and UBSan into build-fuzz/ and runs
# each of them in turn.
#
#   scripts/fuzz.sh                  every target for FUZZ_SECONDS seconds (default 60)
#   scripts/fuzz.sh --smoke          every target for a moment: the short run of `make test`
#   scripts/fuzz.sh [--smoke] NAME…  only the named targets (command_args, base64, …)
#
# Environment: FUZZ_BUILD (build directory, default build-fuzz), FUZZ_SECONDS, FUZZ_SMOKE_RUNS
# (executions per target in a smoke run, default 10000), JOBS (parallel compile jobs, default 2).
# Inputs that find new paths are kept in $FUZZ_BUILD/corpus/NAME, the seeds in fuzz/corpus/NAME
# stay as they are; a crashing input is written to $FUZZ_BUILD/artifacts/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
smoke_runs=${FUZZ_SMOKE_RUNS:-10000}
jobs=${JOBS:-2}

smoke=false
targets=()
for arg in "$@"; do
  case $arg in
    --smoke) smoke=true ;;
    -h | --help)
      sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) targets+=("$arg") ;;
  esac
done
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source")
    targets+=("${name%_fuzz.cpp}")
  done
fi

mkdir -p "$build"
if ! { CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  cmake --build "$build" -j"$jobs"; } >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  exit 1
fi

mkdir -p "$build/artifacts"
summary=()
for target in "${targets[@]}"; do
  binary=$build/fuzz_$target
  seeds=$root/fuzz/corpus/$target
  corpus=$build/corpus/$target
  [[ -x $binary && -d $seeds ]] || { echo "fuzz: no target or seeds for '$target'" >&2; exit 2; }
  mkdir -p "$corpus"

  options=(-artifact_prefix="$build/artifacts/$target-" -timeout=20 -print_final_stats=1)
  [[ -f $root/fuzz/$target.dict ]] && options+=(-dict="$root/fuzz/$target.dict")
  if $smoke; then
    options+=(-runs="$smoke_runs")
  else
    options+=(-max_total_time="$seconds")
  fi

  echo "== $target"
  log=$build/$target.log
  # New inputs go to the first directory, so the seeds are only read.
  if ! "$binary" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target failed; the input is in $build/artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  summary+=("$target: ${runs:-?} executions, corpus $(find "$corpus" -type f | wc -l) inputs")
done

printf '%s\n' "${summary[@]}"
