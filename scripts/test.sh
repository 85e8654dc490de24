#!/usr/bin/env bash
# Installs what is missing (with the bsnes-mercury emulator cores the
# emulator tests run), builds Vantrel and runs every test, the codec's
# again under LeakSanitizer, then the fuzz target for a short, bounded time
# when clang is there, and the Windows build's tests under Wine.
set -euo pipefail
source "$(dirname "$0")/setup.sh" clang libclang-rt-dev desktop-file-utils appstream \
  shared-mime-info libglib2.0-bin dpkg-dev file xvfb xauth lintian \
  libretro-bsnes-mercury-accuracy libretro-bsnes-mercury-balanced libretro-bsnes-mercury-performance
vantrel_build
ctest --test-dir "$VANTREL_BUILD" --output-on-failure -j "$JOBS"

# ---- Leaks --------------------------------------------------------------------
# The codec's tests once more, built with LeakSanitizer: memory that a load
# or a save never gives back fails the run. They run in a home of their own.
LEAKS="$VANTREL_ROOT/build-leaks"
cmake -S "$VANTREL_ROOT" -B "$LEAKS" -DCMAKE_BUILD_TYPE=Debug -DVANTREL_WINDOW=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=leak -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=leak" >/dev/null
cmake --build "$LEAKS" -j "$JOBS" --target codec_tests
LEAK_HOME="$(mktemp -d)"
HOME="$LEAK_HOME" XDG_CONFIG_HOME="$LEAK_HOME/config" XDG_STATE_HOME="$LEAK_HOME/state" \
  XDG_DATA_HOME="$LEAK_HOME/data" XDG_CACHE_HOME="$LEAK_HOME/cache" "$LEAKS/tests/codec_tests" --gtest_brief=1
rm -rf "$LEAK_HOME"

if command -v clang++ >/dev/null 2>&1; then
  "$VANTREL_ROOT/scripts/fuzz.sh" "${VANTREL_FUZZ_SECONDS:-30}"
else
  echo "clang++ not found: fuzzing skipped."
fi

# ---- Windows ------------------------------------------------------------------
# The codec's tests and vantrel-cli.exe cross-built with MinGW-w64 and run
# under Wine, and the Windows command line held to Linux's on every fixture.
# The window for Windows needs Qt built from source (minutes, once per
# cache): `scripts/windows.sh --window-test` and `--package` build and try it.
"$VANTREL_ROOT/scripts/windows.sh" --no-window --test
