#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number
# of seconds (default 60). A crash or a broken invariant fails the run.
# The build's and the fuzzer's output go to build-fuzz/fuzz.log; one line
# sums the run up, and a failure shows the end of the log.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
BUILD="$ROOT/build-fuzz"
LOG="$BUILD/fuzz.log"
mkdir -p "$BUILD"
: >"$LOG"

failed() {
  echo "Fuzzing failed ($1); the end of $LOG:" >&2
  tail -n 60 "$LOG" >&2
  exit 1
}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DVANTREL_WINDOW=OFF -DVANTREL_TESTS=OFF >>"$LOG" 2>&1 || failed "configuring"
cmake --build "$BUILD" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" --target state_fuzzer >>"$LOG" 2>&1 \
  || failed "building"

# Three small seeds: all zeros (a full-size file and number texts), all
# 0xFF bytes and all digits. The corpus keeps what earlier runs found.
mkdir -p "$BUILD/corpus"
head -c 8192 /dev/zero >"$BUILD/corpus/seed-zeros"
head -c 8192 /dev/zero | tr '\0' '\377' >"$BUILD/corpus/seed-ones"
head -c 8192 /dev/zero | tr '\0' '7' >"$BUILD/corpus/seed-digits"

# The target writes and flushes a temporary state file on every run; a
# RAM disk, where there is one, keeps the flushes cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
cd "$BUILD"
./fuzz/state_fuzzer -max_total_time="$SECONDS_TO_RUN" -timeout=10 -print_final_stats=1 corpus >>"$LOG" 2>&1 \
  || failed "a crash, a hang or a broken invariant"

# libFuzzer's final statistics, as "name: value" lines.
stat() { sed -n "s/^stat::$1: *//p" "$LOG" | tail -n 1; }
echo "Fuzzing ran ${SECONDS_TO_RUN} s without a failure: $(stat number_of_executed_units) runs," \
  "$(stat new_units_added) new inputs, peak memory $(stat peak_rss_mb) MB (log: $LOG)."
