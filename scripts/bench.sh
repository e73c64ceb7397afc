#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them all (or those named).
set -euo pipefail
cd "$(dirname "$0")/.."
# nginx is the common static server that download_bench compares against.
bash scripts/setup.sh nginx
BUILD=${ORV_BENCH_BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF -DORV_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export ORVIANTA_RESOURCES=${ORVIANTA_RESOURCES:-$PWD/resources}
for b in "$BUILD"/bench/*_bench; do
  if [ $# -eq 0 ] || [[ " $* " == *" $(basename "$b") "* ]]; then "$b"; fi
done
