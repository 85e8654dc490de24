#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) in build-bench/
# and runs them: the codec against its file-access floors, compressed
# states against floors of the same zlib calls, then the
# editor's start-up to its first frame against two bare Qt windows, on X11
# (an Xvfb started here for the run) and offscreen. Prints the ratios
# first, then the tables. Extra arguments go to the codec benchmark (for
# example --benchmark_filter=Load); VANTREL_STARTUP_RUNS sets the number of
# start-up runs of each program on each platform.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export VANTREL_BUILD="${VANTREL_BUILD:-$ROOT/build-bench}"
source "$ROOT/scripts/setup.sh" libbenchmark-dev libxcb1-dev xvfb >&2  # so is what apt prints
vantrel_build -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCH=ON -DVANTREL_TESTS=OFF >&2  # the build log stays off the figures

WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number once it accepts
# connections (-displayfd). -noreset: like a desktop's X server, it stays as
# it is when its last client leaves, instead of starting over (keyboard set-up
# included) while the next program waits to connect.
start_xvfb() {
  mkfifo "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local display=""
  read -r -t 20 display <"$WORK/display" || true
  if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$WORK/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$display"
}

echo "Running the codec benchmark..." >&2
"$VANTREL_BUILD/bench/codec_bench" "$@" >"$WORK/codec.txt"
echo "Running the compressed-state benchmark..." >&2
"$VANTREL_BUILD/bench/compressed_bench" >"$WORK/compressed.txt"

if [ -x "$VANTREL_BUILD/bench/editor_window" ]; then
  start_xvfb
  echo "Running the start-up benchmark on $DISPLAY (Xvfb) and offscreen..." >&2
  "$VANTREL_BUILD/bench/startup_bench" --runs "${VANTREL_STARTUP_RUNS:-30}" --platform xcb --platform offscreen \
    "$VANTREL_BUILD/bench/editor_window" "$VANTREL_BUILD/bench/empty_window" "$VANTREL_BUILD/bench/label_window" \
    >"$WORK/startup.txt"
else
  echo "The editor window is not part of this build: start-up not measured." >"$WORK/startup.txt"
fi

# The ratios with a target, then everything else as the programs printed it.
is_ratio='^[^ ].*: ([0-9.]+x|not measured) \(target [0-9.]+x\)$'
echo
grep -hE "$is_ratio" "$WORK/codec.txt" "$WORK/compressed.txt" "$WORK/startup.txt" || true
echo
echo "== Codec: loading and saving a state file =="
grep -vE "$is_ratio" "$WORK/codec.txt" || true
echo
echo "== Codec: loading and saving compressed states (gzip, rzip, Mesen2) =="
grep -vE "$is_ratio" "$WORK/compressed.txt" || true
echo
echo "== Start-up to the first frame on screen (the targets apply to xcb, on Xvfb) =="
grep -vE "$is_ratio" "$WORK/startup.txt" || true
