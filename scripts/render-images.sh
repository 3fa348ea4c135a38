#!/bin/sh
# Redraws the window pictures in window/images with tools/cardgen.
# cardgen configures on its own, so this needs only Qt and the Noto CJK
# fonts, not the rest of the project's dependencies.
# Usage: scripts/render-images.sh [BUILD_DIR]   (default: build-cardgen)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-cardgen"}
cmake -S "$root/tools/cardgen" -B "$build"
cmake --build "$build" --target regenerate-images
git -C "$root" status --short -- window/images
