#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them: all of them, or only those named (and then
# builds only those). `--build-only` compiles without running. (CI compiles the benchmarks in
# its sanitizer test build instead, through ORV_BUILD_BENCH=1, so that they keep building.)
# JOBS sets the build's parallelism; ORV_WERROR=1 turns warnings into errors; the files are
# compiled in batches unless ORV_UNITY=0.
# Usage: bash scripts/bench.sh [--build-only] [name_bench ...]
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
run=1
names=()
for arg in "$@"; do
  case "$arg" in
    --build-only) run=0 ;;
    *) names+=("$arg") ;;
  esac
done
available=()
for src in bench/*_bench.cpp; do available+=("$(basename "$src" .cpp)"); done
if [ ${#names[@]} -eq 0 ]; then
  names=("${available[@]}")
fi
for n in "${names[@]}"; do
  if [[ " ${available[*]} " != *" $n "* ]]; then
    echo "bench.sh: no benchmark named '$n' (there are: ${available[*]})" >&2
    exit 2
  fi
done
# What the build needs; then the references, each tried only for a benchmark that compares
# against it and left out when it cannot be installed (no package registry within reach, say):
# nginx, the second static server of download_bench, which then leaves out its nginx runs; and
# Pango, the text library text_bench compares against, without which text_bench is not built.
bash scripts/setup.sh
wants() { [[ " ${names[*]} " == *" $1 "* ]]; }
if wants download_bench && ! bash scripts/setup.sh nginx; then
  echo "bench.sh: nginx could not be installed: download_bench runs without it, its nginx rows left out" >&2
fi
if wants text_bench && ! bash scripts/setup.sh libpango1.0-dev; then
  echo "bench.sh: Pango could not be installed: text_bench is left out" >&2
  kept=()
  for n in "${names[@]}"; do [ "$n" = text_bench ] || kept+=("$n"); done
  names=("${kept[@]}")
  if [ ${#names[@]} -eq 0 ]; then exit 1; fi
fi
BUILD=${ORV_BENCH_BUILD:-build/bench}
JOBS=${JOBS:-$(nproc)}
WERROR=OFF
if [ "${ORV_WERROR:-0}" = 1 ]; then WERROR=ON; fi
# Files are compiled in batches, as run.sh and test.sh build them (ORV_UNITY=0 compiles them
# one by one, quicker after a small edit).
UNITY=ON
if [ "${ORV_UNITY:-1}" = 0 ]; then UNITY=OFF; fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF -DORV_BENCH=ON \
      -DORV_WERROR="$WERROR" -DORV_UNITY="$UNITY" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${names[@]}"
if [ "$run" = 0 ]; then exit 0; fi
export ORVIANTA_RESOURCES=${ORVIANTA_RESOURCES:-$PWD/resources}
for n in "${names[@]}"; do "$BUILD/bin/$n"; done
