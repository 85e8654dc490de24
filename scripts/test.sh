#!/usr/bin/env bash
# Installs what is missing (with the bsnes-mercury emulator cores the
# emulator tests run), builds Vantrel and runs every test, then runs the
# fuzz target for a short, bounded time when clang is there.
set -euo pipefail
source "$(dirname "$0")/setup.sh" clang libclang-rt-dev desktop-file-utils appstream \
  shared-mime-info libglib2.0-bin dpkg-dev file xvfb xauth lintian \
  libretro-bsnes-mercury-accuracy libretro-bsnes-mercury-balanced libretro-bsnes-mercury-performance
vantrel_build
ctest --test-dir "$VANTREL_BUILD" --output-on-failure -j "$JOBS"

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
