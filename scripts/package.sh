#!/usr/bin/env bash
# Builds Vantrel in Release mode into build-package/ and makes the Debian
# package there with CPack; prints the path of the .deb.
# dpkg-dev provides dpkg-shlibdeps, which works out the Qt 6 runtime dependencies.
set -euo pipefail
VANTREL_BUILD="${VANTREL_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build-package}"
source "$(dirname "$0")/setup.sh" dpkg-dev file
vantrel_build -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF
rm -f "$VANTREL_BUILD"/vantrel_*.deb
(cd "$VANTREL_BUILD" && cpack -G DEB)
ls "$VANTREL_BUILD"/vantrel_*.deb
