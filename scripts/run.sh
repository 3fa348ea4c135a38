#!/usr/bin/env bash
# Installs what is missing, builds Quvexa with its bundled region database and
# opens the window. On a machine without a display the window opens on a
# virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" build/bin/quvexa
fi
exec build/bin/quvexa
