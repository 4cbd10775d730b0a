#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the tests, in the configuration users run: the
# optimised build with its debug information (RelWithDebInfo) in build-rel, the one scripts/run.sh
# starts and a distribution ships. Test programs, fuzz replays over their corpus included, run
# against that library and app.
#
#   scripts/test.sh [--debug] [CTEST OPTIONS]
#       --debug builds and tests the developers' Debug build in build/ instead;
#       CTest options (e.g. -R briefings) choose the tests. ORVANTA_BUILD_DIR names another folder.
#
# At its end (also when a step fails) it prints the wall time of each step, the machine's load and
# the compiler cache's hit rate, so that every run's log, CI's included, carries its build
# figures. The benchmarks are built too, under the same warning gate, so that one that no longer
# compiles fails the run; they are not run here (scripts/bench.sh runs them) and CTest knows none.
set -euo pipefail
source "$(dirname "$0")/env.sh"

build_type=RelWithDebInfo
default_build="$ROOT/build-rel"
if [[ "${1:-}" == --debug ]]; then
  build_type=Debug
  default_build="$ROOT/build"
  shift
fi
BUILD="$(realpath -m "${ORVANTA_BUILD_DIR:-$default_build}")"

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
  echo "== $build_type in $BUILD, $JOBS jobs on $(nproc) cores"
  echo "== wall time: ${steps[*]/%/,}" | sed 's/,$//'
  echo "== load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "== compiler cache: $(cache_hit_rate)"
  [ $status -eq 0 ] || echo "== failed with status $status"
  return $status
}
trap summary EXIT

bash "$ROOT/scripts/setup.sh"
step_done setup
command -v ccache >/dev/null && ccache --zero-stats >/dev/null

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DORVANTA_BUILD_BENCH=ON
step_done configure

# The build keeps no warnings (docs/developing.md): one that appears fails the run. An optimised
# build warns of what a Debug one cannot see (its optimiser follows values across calls), which is
# why the gate reads the shipped configuration. Compilations the cache answers print their
# warnings again, so a clean clone sees every one.
cmake --build "$BUILD" -j "$JOBS" 2>&1 | tee "$BUILD/build-output.log"
if grep -q "warning:" "$BUILD/build-output.log"; then
  echo "== the build printed warnings:"
  grep "warning:" "$BUILD/build-output.log" | sort -u
  exit 1
fi
step_done build

cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
tests_status=0
# A test program that fails is run once more and its first failure stays in the log, where the
# program repeats each failed assertion after its summary. The suite is meant to pass on its first
# run: the whole-suite runs without this second run (from a fresh clone, on two cores and beside
# other builds) end green, and every first-run failure they met was traced and mended in the code
# or the test. What the second run last hid, before it was mended: the ePub narration road's Play
# press, lost on two cores when the chapter's page took the keyboard mid-click, and the page
# that told its load out of view and became current under load. It stays as a guard against a
# fault not yet seen, which the first failure's log then names; a fault that fails both runs still
# fails CI.
ctest --output-on-failure -j "$JOBS" --repeat until-pass:2 "$@" || tests_status=$?
step_done tests
exit $tests_status
