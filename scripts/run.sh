#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts the editor.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
vantrel_build
editor="$VANTREL_BUILD/window/vantrel"
if [ -x "$editor" ]; then
  exec "$editor"
fi
echo "Built the save-state codec; the editor window is not part of this build yet."
