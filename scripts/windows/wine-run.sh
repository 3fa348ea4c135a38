#!/usr/bin/env bash
# Runs a Windows program under Wine as a Chinese Windows would: ANSI code
# page 936, no window of Wine's own, no console noise from Wine. The first
# argument lists the folders (colon-separated) where the program's DLLs are;
# the rest is the program and its arguments. CMake uses it as the emulator of
# the cross build (build-time tools and every test).
#
#   scripts/windows/wine-run.sh DLL_FOLDERS PROGRAM.exe [ARG...]
#
# The Wine prefix is WINEPREFIX, else one per Wine version in the cache,
# made on first use.
set -euo pipefail
dll_folders="${1?usage: wine-run.sh DLL_FOLDERS PROGRAM [ARG...]}"
shift
cache="${QUVEXA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quvexa}"
export WINEPREFIX="${WINEPREFIX:-$cache/wine-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' '-')}"
export WINEDEBUG=-all
# No Mono or Gecko to install, no crash dialog.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winedbg.exe="

unset DISPLAY WAYLAND_DISPLAY 2>/dev/null || true
[ -n "${QUVEXA_WINE_DISPLAY:-}" ] && export DISPLAY="$QUVEXA_WINE_DISPLAY"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Serialised: parallel tests may all arrive at a new prefix at once.
  (flock 9; [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }) 9>"$WINEPREFIX.lock"
fi

# Wine takes its ANSI code page from the Unix locale, which must exist: a
# zh_CN.UTF-8 of our own (glibc's LOCPATH), the system's left as it is.
locales="$cache/locale"
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" 2>/dev/null || [ -d "$locales/zh_CN.UTF-8" ]
fi

path=""
IFS=: read -r -a folders <<<"$dll_folders"
for f in "${folders[@]}"; do
  [ -n "$f" ] && path="${path:+$path;}Z:${f//\//\\}"
done
export WINEPATH="$path${WINEPATH:+;$WINEPATH}"
exec env LOCPATH="$locales" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wine "$@"
