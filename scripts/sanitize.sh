#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and runs every test:
#   scripts/sanitize.sh [ctest options, e.g. -R authentication]
#
# The configuration is the fuzz build's (clang, -fsanitize=address,undefined, assertions on),
# with the tests instead of the fuzzers, in build-sanitize. A stack frame that a late completion
# writes into after its test returned, a freed object still reached, an overflow or undefined
# behaviour stops the test program at once with the sanitizer's report, and the script fails.
# Leaks are not looked for here: the app's shared instances live until the process ends by design
# (the fuzz runs look for leaks in the parsers).
set -euo pipefail
source "$(dirname "$0")/env.sh"

BUILD="$ROOT/build-sanitize"
if [ "${SANITIZE_SKIP_SETUP:-0}" != 1 ]; then
  bash "$ROOT/scripts/setup.sh"
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF
fi
start=$(date +%s)
cmake --build "$BUILD" -j "$JOBS"
echo "sanitize: build took $(( $(date +%s) - start )) s"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
# detect_stack_use_after_return: a frame that has returned stays poisoned, so a completion that
# captured a test's local by reference is caught when it runs late, not only when the memory
# happens to be reused (as an optimised build reuses it).
# new_delete_type_mismatch=0: Qt WebEngine's own Chromium code frees with a size other than it
# allocated with (inside libQt6WebEngineCore, no frame of ours), and would stop every test that
# opens a page before it has looked at ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=1:abort_on_error=1:symbolize=1:strict_init_order=1:new_delete_type_mismatch=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$BUILD"
start=$(date +%s)
status=0
ctest --output-on-failure -j "$JOBS" --timeout 1500 "$@" || status=$?
echo "sanitize: tests took $(( $(date +%s) - start )) s"
exit $status
