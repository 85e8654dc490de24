#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for the given number
# of seconds (default 60). A crash or a broken invariant fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_TO_RUN="${1:-60}"
BUILD="$ROOT/build-fuzz"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DVANTREL_WINDOW=OFF -DVANTREL_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target state_fuzzer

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
./fuzz/state_fuzzer -max_total_time="$SECONDS_TO_RUN" -timeout=10 -print_final_stats=1 corpus
echo "Fuzzing ran ${SECONDS_TO_RUN} s without a failure."
