#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them (all, or those named).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF
cmake --build "$ROOT/build-release" -j "$JOBS"
for b in "$ROOT"/build-release/bench/bench_*; do
  name=$(basename "$b")
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "${name#bench_}"; then
    echo "== $name"; "$b"
  fi
done
