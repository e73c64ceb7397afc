#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test (each test case in its own process, in parallel). JOBS sets the
# parallelism; ORV_WERROR=1 (CI) turns compiler warnings into errors; ORV_BUILD_BENCH=1 (CI)
# also compiles the benchmarks in the same tree, so that they keep building.
#
# --optimised builds the tests as the program ships instead (RelWithDebInfo, no sanitizers, in
# build/optimised) and runs them all: the order in which an optimised build evaluates and
# inlines, and the pace of its threads, differ from the sanitizer build's, and a test that
# leans on either passes in one and fails in the other. Further arguments go to ctest.
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
OPTIMISED=0
if [ "${1:-}" = --optimised ]; then
  OPTIMISED=1
  shift
fi
# The benchmarks compiled with the tests need their references' headers (Pango for text_bench).
if [ "${ORV_BUILD_BENCH:-0}" = 1 ]; then bash scripts/setup.sh libpango1.0-dev; else bash scripts/setup.sh; fi
JOBS=${JOBS:-$(nproc)}
WERROR=OFF
if [ "${ORV_WERROR:-0}" = 1 ]; then WERROR=ON; fi
BENCH=OFF
if [ "${ORV_BUILD_BENCH:-0}" = 1 ]; then BENCH=ON; fi
# Line tables are all the sanitizers' reports (and a failing test's backtrace) need, and build
# far quicker than full debug information. A run of every test is mostly a clean build: files
# are compiled in batches (ORV_UNITY=0 compiles them one by one, quicker after a small edit).
UNITY=ON
if [ "${ORV_UNITY:-1}" = 0 ]; then UNITY=OFF; fi
if [ "$OPTIMISED" = 1 ]; then
  BUILD=${ORV_TEST_BUILD:-build/optimised}
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_SANITIZE=OFF -DORV_TESTS=ON \
        -DORV_BENCH="$BENCH" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DORV_WERROR="$WERROR" -DORV_UNITY="$UNITY" >/dev/null
else
  BUILD=${ORV_TEST_BUILD:-build/test}
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_TESTS=ON \
        -DORV_BENCH="$BENCH" -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
        -DORV_WERROR="$WERROR" -DORV_UNITY="$UNITY" >/dev/null
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake --build "$BUILD" -j "$JOBS"
# The tests that show web pages share one X server (each process would otherwise start its
# own); the engine libraries' own leaks are suppressed inside those binaries. The server must
# not reset each time its last client leaves: with a thousand short test processes that
# happens hundreds of times, and a connection made during a reset is refused.
cd "$BUILD"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    ctest -j "$JOBS" --output-on-failure --timeout 300 "$@"
fi
ctest -j "$JOBS" --output-on-failure --timeout 300 "$@"
