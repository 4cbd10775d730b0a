#!/usr/bin/env bash
# Builds the benchmarks as users run the app (optimised, with its debug information: RelWithDebInfo,
# the tests left out) in build-rel-bench and runs them (all, or those named: bench.sh md5).
# Extra options for the benchmark programs go in BENCH_ARGS (e.g. "--benchmark_filter=Md5").
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build-rel-bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_TESTS=OFF \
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
  cmake --build "$ROOT/build-rel-bench" -j "$JOBS" --target "${targets[@]}"
else
  cmake --build "$ROOT/build-rel-bench" -j "$JOBS"
fi
for b in "$ROOT"/build-rel-bench/bench/bench_*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  name=$(basename "$b")
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "${name#bench_}"; then
    echo "== $name"
    # shellcheck disable=SC2086
    "$b" ${BENCH_ARGS:-}
  fi
done
