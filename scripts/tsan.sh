#!/usr/bin/env bash
# Builds with ThreadSanitizer and runs the tests (or those matching the given ctest -R pattern).
# JOBS sets the parallelism of the build and of the tests.
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${ORV_TSAN_BUILD:-build/tsan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 ${TSAN_OPTIONS:-}"
# Left out: tests that fork a child which goes on, without exec, to start threads of its own and
# is killed mid-run (a launch or a download killed with kill -9). ThreadSanitizer cannot follow
# a multithreaded process into such a child (it stops it: "dup thread with used id"); test.sh
# runs them.
EXCLUDED='^BookLaunchTest\.|^DownloadFixture\.KilledProcessResumesFromRecord$'
cd "$BUILD"
ctest -j "$JOBS" --output-on-failure --timeout 300 -E "$EXCLUDED" ${1:+-R "$1"}
