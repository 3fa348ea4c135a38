#!/usr/bin/env bash
# Fetches the Debian source packages the Windows build cross-compiles into
# CACHE_DIR/src (one folder per package, unpacked by dpkg-source), and skips
# those already there. The system's apt configuration is left as it is: the
# deb-src lines are written to a sources list of this script's own, made from
# the system's deb lines, with a state and cache folder of its own.
#
#   scripts/windows/fetch-sources.sh CACHE_DIR PACKAGE...
set -euo pipefail
cache="${1:?usage: fetch-sources.sh CACHE_DIR PACKAGE...}"
shift
mkdir -p "$cache/src" "$cache/apt/lists/partial" "$cache/apt/archives/partial" "$cache/apt/sources.list.d"

# deb-src twins of the system's deb sources, one-line or deb822 form.
srclist="$cache/apt/sources.list.d/debian-src.sources"
: >"$srclist"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  case "$f" in
    *.sources) sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$srclist"; echo >>"$srclist" ;;
    *) grep -E '^deb ' "$f" | sed -e 's/^deb /deb-src /' >>"$cache/apt/sources.list.d/debian-src.list" || true ;;
  esac
done

apt_opts=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$cache/apt/sources.list.d"
  -o "Dir::State::Lists=$cache/apt/lists"
  -o "Dir::Cache=$cache/apt"
  -o "Dir::Cache::Archives=$cache/apt/archives"
  -o "APT::Sandbox::User=$(id -un)"
)

need=()
for p in "$@"; do
  [ -f "$cache/src/$p.version" ] || need+=("$p")
done
[ "${#need[@]}" -eq 0 ] && exit 0

apt-get "${apt_opts[@]}" -q update >/dev/null
for p in "${need[@]}"; do
  work="$(mktemp -d "$cache/src/.fetch-$p.XXXXXX")"
  # Newest first; the archive can drop an older upload's files, and now and
  # then lacks a new one's for a while, so the newest version it serves.
  fetched=0
  for v in $(apt-cache "${apt_opts[@]}" showsrc --only-source "$p" | sed -n 's/^Version: //p' | sort -u -r -V); do
    if (cd "$work" && apt-get "${apt_opts[@]}" -q -y source "$p=$v" >/dev/null 2>&1); then
      fetched=1
      break
    fi
    rm -rf "${work:?}"/*
  done
  if [ "$fetched" = 0 ]; then
    echo "fetch-sources.sh: Debian's archive serves no complete source of $p" >&2
    rm -rf "$work"
    exit 1
  fi
  dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
  version="$(basename "$(ls "$work"/*.dsc)" .dsc)"
  rm -rf "${cache:?}/src/$p"
  mv "$dir" "$cache/src/$p"
  echo "${version#*_}" >"$cache/src/$p.version"
  rm -rf "$work"
done
