#!/usr/bin/env bash
# Sets up the machine, builds the application and the local service (Release), starts the
# service with its sample content on a free loopback port, and runs the application against
# it with the demo script (scripts/demo.orv): it opens a destination link and a share-jump
# link, prints the screens as text and saves screenshots. Then, when standard input is a
# terminal, the prompt takes more commands ("help" lists them, "quit" ends); otherwise the run
# ends with the script. The service stops when the application ends.
#
# The application's home folder is made fresh for every run (build/release/demo/home, or
# $ORVIANTA_HOME when set), so that every run starts as on a new device; without
# $ORVIANTA_HOME the service's data folder is made fresh too (build/release/demo/service-data),
# so that the service meets it as a new user. The application runs
# in build/release/demo/, so screenshots (the demo's and any you take) land there, under
# screenshots/. Extra arguments go to orvianta (see: build/release/bin/orvianta --help).
#
# The build compiles the two programs only (with the web engine's modules they load), in
# batches of files as the test command does, JOBS at a time (default: every core), and says how
# far it is as its steps end (at each tenth of them, and at a step that ends half a minute or
# more after the last line); the compiler's own output goes to build/release/build.log.
# ORV_APP_BUILD names another build folder; ORV_APP_NO_BUILD=1 runs the programs already built
# there as they are.
#
# --window: no demo script; the application shows in a window on the desktop (DISPLAY) and the
# service keeps running until the window closes (or `quit` at the prompt).
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${ORV_APP_BUILD:-build/release}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
JOBS=${JOBS:-$(nproc)}

# Reads ninja's output: a line for each tenth of the steps done, and for a step that ends half
# a minute or more after the last line, with the time so far; everything else (warnings, errors) goes to the log, and what failed is
# printed whole at the end.
build_progress() {
  local log=$1 line done_steps total shown=-1 said=$SECONDS started=$SECONDS
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    # ninja's check of the source folders comes first, with steps of its own.
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] && [[ $line != *Re-checking* ]] || continue
    done_steps=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    (( done_steps > 0 )) || continue
    if (( done_steps * 10 / total > shown || SECONDS - said >= 30 || done_steps == total )); then
      shown=$(( done_steps * 10 / total )) said=$SECONDS
      printf 'build: %3d%%  %d of %d steps, %d min %02d s\n' $(( done_steps * 100 / total )) \
        "$done_steps" "$total" $(( (SECONDS - started) / 60 )) $(( (SECONDS - started) % 60 ))
    fi
  done
  return 0
}

if [ "${ORV_APP_NO_BUILD:-0}" != 1 ]; then
  echo "Building orvianta and orvianta-service in $BUILD ($JOBS at a time; the first build takes a while)"
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF -DORV_UNITY=ON >/dev/null
  mkdir -p "$BUILD"
  : >"$BUILD/build.log"
  if ! NINJA_STATUS='[%f/%t] ' cmake --build "$BUILD" -j "$JOBS" --target orvianta orvianta-service 2>&1 \
       | build_progress "$BUILD/build.log"; then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$BUILD/build.log" >&2 || true
    echo "run.sh: the build failed (the whole log: $BUILD/build.log)" >&2
    exit 1
  fi
  echo
fi
export ORVIANTA_RESOURCES=${ORVIANTA_RESOURCES:-$PWD/resources}
# The demo talks to the local service only (the sample content names no reachable host).
export ORVIANTA_LOOPBACK_ONLY=${ORVIANTA_LOOPBACK_ONLY:-1}

DEMO=$BUILD/demo
# The service's accounts, social bindings, favourites and wish lists start anew with the home:
# a device new to a service that already bound its social account would skip the demo's
# binding screens.
SERVICE_ARGS=()
if [ -z "${ORVIANTA_HOME:-}" ]; then
  rm -rf "$DEMO/home" "$DEMO/keychain" "$DEMO/service-data"
  export ORVIANTA_HOME=$DEMO/home
  export ORVIANTA_KEYCHAIN=${ORVIANTA_KEYCHAIN:-$DEMO/keychain}
  SERVICE_ARGS=(--data "$DEMO/service-data")
fi
rm -rf "$DEMO/screenshots"
mkdir -p "$DEMO/screenshots"
# Without a session's runtime folder (a bare X server, a machine without a login session) the
# web engine's sandboxes keep their files in the user's cache folder and leave them there.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p -m 700 "$DEMO/runtime"
  export XDG_RUNTIME_DIR=$DEMO/runtime
fi

# The service prints its base URL on its first line once it listens.
rm -f "$DEMO/service.url"
mkfifo "$DEMO/service.url"
"$BUILD/bin/orvianta-service" "${SERVICE_ARGS[@]}" >"$DEMO/service.url" 2>"$DEMO/service.log" &
SERVICE_PID=$!
trap 'kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true; rm -f "$DEMO/service.url"' EXIT
exec 3<"$DEMO/service.url"  # held open for the service's lifetime
if ! read -r -t 30 SERVICE_URL <&3; then
  echo "run.sh: orvianta-service did not start (see $DEMO/service.log)" >&2
  exit 1
fi

echo "Local service: $SERVICE_URL (log: $DEMO/service.log)"
echo "Home folder:   $ORVIANTA_HOME"
echo "Screenshots:   $DEMO/screenshots/"
echo
SCRIPT_ARGS=(--script "$PWD/scripts/demo.orv")
for arg in "$@"; do
  if [ "$arg" = "--window" ]; then SCRIPT_ARGS=(); fi
done
status=0
(cd "$DEMO" && "$BUILD/bin/orvianta" --service "$SERVICE_URL" "${SCRIPT_ARGS[@]}" "$@" 3<&-) || status=$?
exit $status
