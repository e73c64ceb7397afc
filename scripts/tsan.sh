#!/usr/bin/env bash
# Builds with ThreadSanitizer and runs the tests (or those matching the given ctest -R pattern).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${ORV_TSAN_BUILD:-build/tsan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1"
cd "$BUILD"
ctest -j "$(nproc)" --output-on-failure ${1:+-R "$1"}
