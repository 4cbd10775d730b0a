#!/usr/bin/env bash
# Sets up the machine, builds the app and starts it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$ROOT/build" -j "$JOBS" --target orvanta
exec "$ROOT/build/app/orvanta" "$@"
