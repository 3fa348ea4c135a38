#!/usr/bin/env bash
# The installer under Wine, as a clerk without administrator rights meets it:
# a silent install into a folder whose name holds Chinese and a space, the
# Start-menu entry and the uninstall entry, the installed quvexa-check.exe
# answering a list, then a silent uninstall that leaves nothing behind.
#
#   tests/windows/test_installer.sh SETUP.exe WORK_DIR
set -euo pipefail
setup="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
wine_run="$here/../../scripts/windows/wine-run.sh"
# A prefix of its own, so "nothing left behind" looks at this install alone.
export WINEPREFIX="$work/prefix"
mkdir -p "$work"
pass=0
fail=0
check() { # description command...
  if "${@:2}"; then pass=$((pass + 1)); else echo "FAIL: $1" >&2; fail=$((fail + 1)); fi
}

"$wine_run" "" cmd /c exit 0 >/dev/null 2>&1 || true
before="$(cd "$WINEPREFIX" && find drive_c -print | sort)"
target="$WINEPREFIX/drive_c/工具 查询"
# /D= takes the rest of the command line, spaces and all, unquoted; Wine
# would quote an argument with a space, so cmd.exe passes the line as it is.
setup_windows="Z:$(realpath "$setup" | tr / '\\')"
"$wine_run" "" cmd /c "$setup_windows /S /D=C:\工具 查询"
WINEPREFIX="$WINEPREFIX" wineserver -w

check "quvexa.exe installed" test -f "$target/quvexa.exe"
check "sfzq6.mdb beside it" test -f "$target/sfzq6.mdb"
check "the .xls helper beside it" test -f "$target/quvexa-xls-rows.exe"
check "the platform plugin" test -f "$target/platforms/qwindows.dll"
check "the licences" test -f "$target/licenses/qt6-base.txt"
menu="$(find "$WINEPREFIX/drive_c" -name '身份证号码查询.lnk' | head -1)"
check "the Start-menu entry 身份证号码查询" test -n "$menu"
check "the uninstall entry, per user" grep -q 'Uninstall\\\\Quvexa' "$WINEPREFIX/user.reg"

# The installed checker answers a list.
printf '身份证号码\n11010519491231002X\n110105194912310021\n' >"$target/名单 一.csv"
out="$("$wine_run" "" "$target/quvexa-check.exe" --today=2025-06-30 --summary 'C:\工具 查询\名单 一.csv' 2>/dev/null)"
check "the installed quvexa-check.exe counts the list" grep -q $'\t2$' <<<"$(head -1 <<<"$out")"
rm -f "$target/名单 一.csv"

"$wine_run" "" "$target/uninstall.exe" /S
WINEPREFIX="$WINEPREFIX" wineserver -w
# The uninstaller runs from a copy in the temporary folder; wait for it.
for _ in $(seq 1 30); do
  [ -e "$target" ] || break
  sleep 1
done
check "the folder is gone" test ! -e "$target"
check "the Start-menu entry is gone" test -z "$(find "$WINEPREFIX/drive_c" -name '身份证号码查询.lnk')"
check "the uninstall entry is gone" bash -c "! grep -q 'Uninstall\\\\\\\\Quvexa' '$WINEPREFIX/user.reg'"
after="$(cd "$WINEPREFIX" && find drive_c -print | sort | grep -v -e '/Temp' -e 'AppData/Local/Microsoft' || true)"
left="$(comm -13 <(grep -v -e '/Temp' -e 'AppData/Local/Microsoft' <<<"$before") <(echo "$after"))"
check "nothing else left behind${left:+: $left}" test -z "$left"

echo "test_installer: $pass passed, $fail failed"
[ "$fail" = 0 ]
