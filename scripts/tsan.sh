#!/usr/bin/env bash
# Builds with ThreadSanitizer and runs the tests (or those matching the given ctest -R pattern).
# JOBS sets the parallelism of the build and of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${ORV_TSAN_BUILD:-build/tsan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# The download tests fork a child that resumes a download on threads of its own.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 die_after_fork=0 ${TSAN_OPTIONS:-}"
cd "$BUILD"
ctest -j "$JOBS" --output-on-failure --timeout 300 ${1:+-R "$1"}
