#!/usr/bin/env bash
# Shared set-up for run.sh, test.sh, bench.sh and package.sh: installs the
# Debian packages that are missing, then configures and builds into build/.
# Usage: source scripts/setup.sh [extra packages...]
set -euo pipefail

VANTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VANTREL_BUILD="${VANTREL_BUILD:-$VANTREL_ROOT/build}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

vantrel_install() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

vantrel_install cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev zlib1g-dev libminizip-dev libzip-dev \
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation "$@"

vantrel_build() {
  cmake -S "$VANTREL_ROOT" -B "$VANTREL_BUILD" "$@" >/dev/null
  cmake --build "$VANTREL_BUILD" -j "$JOBS"
}
