#!/usr/bin/env bash
# Fuzzes one target of fuzz/ for a number of minutes: scripts/fuzz.sh TARGET MINUTES [libFuzzer options]
#
# Builds the sanitizer configuration (clang, address and undefined-behaviour sanitizers, libFuzzer)
# in build-fuzz, then runs fuzz_TARGET single-process over the target's seeds and saved crash inputs.
# What the run learns stays in build-fuzz/corpus/TARGET; a finding is written to
# build-fuzz/findings/TARGET/ and ends the run. Fix it in the library, then copy the input into
# fuzz/crashes/TARGET/ so the regression run (ctest -R fuzz_TARGET) keeps it.
set -euo pipefail
source "$(dirname "$0")/env.sh"

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET MINUTES [libFuzzer options]" >&2
  echo "targets: $(cd "$ROOT/fuzz" && ls *.cpp | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
TARGET="$1"
MINUTES="$2"
shift 2
if [ ! -f "$ROOT/fuzz/$TARGET.cpp" ]; then
  echo "no fuzz target $TARGET (fuzz/$TARGET.cpp)" >&2
  exit 2
fi

BUILD="$ROOT/build-fuzz"
if [ "${FUZZ_SKIP_SETUP:-0}" != 1 ]; then
  bash "$ROOT/scripts/setup.sh"
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DORVANTA_FUZZ=ON -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF
fi
cmake --build "$BUILD" --target "fuzz_$TARGET" -j "$JOBS"

WORK="$BUILD/corpus/$TARGET"
FINDINGS="$BUILD/findings/$TARGET"
mkdir -p "$WORK" "$FINDINGS" "$ROOT/fuzz/crashes/$TARGET"
# Targets that read XML share one dictionary of its tokens, those that read JSON another.
case "$TARGET" in
  xml_document|arinc_eff|arinc_mapping|arinc_xml_codec|menu_xml|xml_parser|soap_reply|applications_catalogue|epub_media_overlay|html_text|server_stylesheet|htmlzip_manifest|briefing_transfer_table) DICT_NAME=xml ;;
  identity_answers|synchronizer_metadata|system_file_metadata|news_metadata|weblinks_metadata|peerstore_record_codec|status_messages|epub_bookmark_list|peersession_announcement|eforms_upload_answers|briefing_upload_answers|log_upload_answers|confirmation_upload_answers) DICT_NAME=json ;;
  *) DICT_NAME="$TARGET" ;;
esac
DICT=()
[ -f "$ROOT/fuzz/dicts/$DICT_NAME.dict" ] && DICT=("-dict=$ROOT/fuzz/dicts/$DICT_NAME.dict")

export QT_QPA_PLATFORM=offscreen
# Leaks are findings too; a crash stops the run so that it is looked at. The system's Qt has no
# frame pointers, so the sanitizer's fast unwinder records bogus, ever new allocation stacks
# through it and their store would reach the memory limit by itself in a long run: allocation
# stacks are kept to two frames (and the quarantine of freed memory smaller), so that the limit
# catches the library's own growth.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=64:malloc_context_size=2}"
# What the system's libraries keep for good (the font configuration of the widget targets) is
# not reported as a leak.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$BUILD/fuzz/fuzz_$TARGET" "$WORK" "$ROOT/fuzz/corpus/$TARGET" "$ROOT/fuzz/crashes/$TARGET" \
  -max_total_time=$((MINUTES * 60)) -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$FINDINGS/" "${DICT[@]}" "$@"
