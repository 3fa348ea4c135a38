#!/usr/bin/env bash
# Runs statusline_atspi.py against the real program: a copy of the program in
# a directory of its own beside a small region database without the province
# row of the test number, on a virtual X display (Xvfb), with a private session
# bus that starts the AT-SPI bus and registry on demand (at-spi2-core).
#
# Usage: run_atspi.sh PROGRAM REGIONDB SUPPORT_NUMBER
set -euo pipefail

program=$1 regiondb=$2 support=$3
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in xvfb-run xauth dbus-run-session; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
# Debian's gi bindings belong to Debian's Python, which another Python on
# PATH may hide.
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
       >/dev/null 2>&1; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || missing+=("python3-gi with gir1.2-atspi-2.0")
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || missing+=("at-spi2-core")
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (scripts/setup-debian.sh installs them)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/quvexa"
# City and county of 110105 are there, the province 110000 is not.
printf '110100,市辖区\n110105,朝阳区\n120000,天津市\n' > "$work/regions.csv"
"$regiondb" write "$work/regions.csv" "$work/sfzq6.mdb" >/dev/null

unset QT_QPA_PLATFORM SESSION_MANAGER
export HOME=$work XDG_RUNTIME_DIR=$work
# dbus-daemon may warn that it cannot raise its file limit; that is harmless.
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  dbus-run-session -- "$python" "$here/statusline_atspi.py" "$work/quvexa" "$support"
