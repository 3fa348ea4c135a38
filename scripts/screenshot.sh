#!/usr/bin/env bash
# Renders the window after a query of the example number to docs/window.png.
#   scripts/screenshot.sh [BUILD_DIR] [NUMBER]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake --build "$build" --target windowshot quvexa_regiondb_data >/dev/null
mkdir -p docs
QT_QPA_PLATFORM=offscreen "$build/bin/windowshot" docs/window.png ${2:+"$2"}
echo "docs/window.png"
