#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) in build-bench/
# and runs them: the codec against its file-access floors, then the
# editor's start-up against a bare Qt window. Extra arguments go to the
# codec benchmark (for example --benchmark_filter=Load).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export VANTREL_BUILD="${VANTREL_BUILD:-$ROOT/build-bench}"
source "$ROOT/scripts/setup.sh" libbenchmark-dev
vantrel_build -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF

echo "== Codec: loading and saving a state file =="
"$VANTREL_BUILD/bench/codec_bench" "$@"

echo
echo "== Start-up to the main window shown =="
if [ -x "$VANTREL_BUILD/window/vantrel" ] && [ -x "$VANTREL_BUILD/bench/bare_window" ]; then
  "$VANTREL_BUILD/bench/startup_bench" --runs "${VANTREL_STARTUP_RUNS:-20}" \
    "$VANTREL_BUILD/window/vantrel" "$VANTREL_BUILD/bench/bare_window" "$VANTREL_BUILD/bench/bare_text_window"
else
  echo "The editor window is not part of this build: start-up not measured."
fi
