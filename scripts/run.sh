#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts the editor.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
vantrel_build
exec "$VANTREL_BUILD/window/vantrel" "$@"
