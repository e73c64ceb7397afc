#!/usr/bin/env bash
# Sets up the machine, builds the application and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${ORV_APP_BUILD:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target orvianta
export ORVIANTA_RESOURCES=${ORVIANTA_RESOURCES:-$PWD/resources}
exec "$BUILD/tools/orvianta/orvianta" "$@"
