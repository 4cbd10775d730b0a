#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them (all, or those named: bench.sh md5).
# Extra options for the benchmark programs go in BENCH_ARGS (e.g. "--benchmark_filter=Md5").
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF \
  -DORVANTA_BUILD_BENCH=ON
targets=()
for name in "$@"; do
  if [ ! -f "$ROOT/bench/$name.cpp" ]; then
    echo "no benchmark named $name (bench/$name.cpp)" >&2
    exit 2
  fi
  targets+=("bench_$name")
done
# Only what the named benchmarks need; everything when none is named.
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$ROOT/build-release" -j "$JOBS" --target "${targets[@]}"
else
  cmake --build "$ROOT/build-release" -j "$JOBS"
fi
for b in "$ROOT"/build-release/bench/bench_*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  name=$(basename "$b")
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "${name#bench_}"; then
    echo "== $name"
    # shellcheck disable=SC2086
    "$b" ${BENCH_ARGS:-}
  fi
done
