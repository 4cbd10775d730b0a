#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests. At its end (also when a step fails)
# it prints the wall time of each step and the compiler cache's hit rate, so that every run's
# log, CI's included, carries its build figures. Benchmarks are not built: scripts/bench.sh.
set -euo pipefail
source "$(dirname "$0")/env.sh"

steps=()
step_started=$SECONDS
# Records the wall time of the step that just ended.
step_done() {
  steps+=("$1 $((SECONDS - step_started)) s")
  step_started=$SECONDS
}

# The compiler cache's hits among the compilations it could cache, since the stats were zeroed.
cache_hit_rate() {
  command -v ccache >/dev/null || { echo "no ccache"; return; }
  ccache --print-stats 2>/dev/null | awk '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
    $1 == "cache_miss" { misses += $2 }
    END {
      total = hits + misses
      if (total == 0) print "no compilations"
      else printf "%d of %d compilations hit (%.1f %%)\n", hits, total, 100 * hits / total
    }'
}

summary() {
  local status=$?
  echo
  echo "== wall time: ${steps[*]/%/,}" | sed 's/,$//'
  echo "== compiler cache: $(cache_hit_rate)"
  [ $status -eq 0 ] || echo "== failed with status $status"
  return $status
}
trap summary EXIT

bash "$ROOT/scripts/setup.sh"
step_done setup
command -v ccache >/dev/null && ccache --zero-stats >/dev/null

cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_BUILD_BENCH=OFF
step_done configure

# The build keeps no warnings (docs/developing.md): one that appears fails the run. Compilations
# the cache answers print their warnings again, so a clean clone sees every one.
cmake --build "$ROOT/build" -j "$JOBS" 2>&1 | tee "$ROOT/build/build-output.log"
if grep -q "warning:" "$ROOT/build/build-output.log"; then
  echo "== the build printed warnings:"
  grep "warning:" "$ROOT/build/build-output.log" | sort -u
  exit 1
fi
step_done build

cd "$ROOT/build"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
tests_status=0
ctest --output-on-failure -j "$JOBS" || tests_status=$?
step_done tests
exit $tests_status
