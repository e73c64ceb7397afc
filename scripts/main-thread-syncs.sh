#!/usr/bin/env bash
# Counts how often the application waits for the disk over a whole demo run: scripts/run.sh
# (its arguments passed on; no prompt) under `strace -f`, tracing fsync, fdatasync,
# sync_file_range and syncfs. Prints the application's main thread's count (the thread whose
# id is the process's: the one that runs the main loop) and that of every other thread and
# process of the run (workers, the local service). Exits 1 when the main thread waited.
# ORV_APP_BUILD and ORV_APP_NO_BUILD=1 go to run.sh (measure a tree already built).
# Installs strace when it is missing; needs no display (the web engine starts its own X server).
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
command -v strace >/dev/null || bash scripts/setup.sh strace
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
status=0
strace -f -qq -o "$OUT/trace" -e trace=execve,fsync,fdatasync,sync_file_range,syncfs \
  bash scripts/run.sh "$@" </dev/null >"$OUT/run.log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  cat "$OUT/run.log" >&2
  echo "main-thread-syncs.sh: the demo ended with status $status" >&2
  exit 2
fi
# The application's process: the one whose execve of bin/orvianta succeeded; its id is its
# main thread's.
pid=$(grep -E '^[0-9]+ +execve\("[^"]*/bin/orvianta",.*= 0$' "$OUT/trace" | head -1 | awk '{print $1}')
if [ -z "$pid" ]; then
  echo "main-thread-syncs.sh: the trace shows no start of bin/orvianta" >&2
  exit 2
fi
syncs='(fsync|fdatasync|sync_file_range2?|syncfs)\('
main=$(grep -cE "^$pid +$syncs" "$OUT/trace" || true)
others=$(grep -E "^[0-9]+ +$syncs" "$OUT/trace" | grep -cvE "^$pid " || true)
echo "waits for the disk over the demo: main thread $main, other threads and processes $others"
if [ "$main" != 0 ]; then
  echo "on the main thread:"
  grep -E "^$pid +$syncs" "$OUT/trace" | sed 's/^/  /'
  exit 1
fi
