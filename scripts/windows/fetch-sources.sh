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

# The next release's sources, for a package whose files the archive no
# longer serves for this release (mdbtools: Debian 12's upload is gone, 13's
# 1.0.1 is the same library with fixes).
fallback="$cache/apt/fallback"
mkdir -p "$fallback/sources.list.d" "$fallback/lists/partial"
printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  "$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -1)" \
  >"$fallback/sources.list.d/next-release-src.sources"

options() { # parts-dir lists-dir
  echo "-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$1 -o Dir::State::Lists=$2"
  echo "-o Dir::Cache=$cache/apt -o Dir::Cache::Archives=$cache/apt/archives -o APT::Sandbox::User=$(id -un)"
}
read -r -d '' -a apt_opts < <(options "$cache/apt/sources.list.d" "$cache/apt/lists") || true
read -r -d '' -a next_opts < <(options "$fallback/sources.list.d" "$fallback/lists") || true

need=()
for p in "$@"; do
  [ -f "$cache/src/$p.version" ] || need+=("$p")
done
[ "${#need[@]}" -eq 0 ] && exit 0

apt-get "${apt_opts[@]}" -q update >/dev/null
apt-get "${next_opts[@]}" -q update >/dev/null

# Newest first: the archive can drop an older upload's files, and now and
# then lacks a new one's for a while, so the newest version it serves.
fetch_from() { # package work-dir apt-options...
  local p="$1" work="$2"
  shift 2
  local v
  for v in $(apt-cache "$@" showsrc --only-source "$p" | sed -n 's/^Version: //p' | sort -u -r -V); do
    (cd "$work" && apt-get "$@" -q -y source "$p=$v" >/dev/null 2>&1) && return 0
    rm -rf "${work:?}"/*
  done
  return 1
}

# When the archive serves a version's tarballs but not its .dsc: each file
# fetched against the checksum in the signed Sources index, the orig tarball
# unpacked and Debian's patches applied, as dpkg-source would.
unpack_without_dsc() { # package work-dir apt-options...
  local p="$1" work="$2"
  shift 2
  local uri name sum version=""
  while read -r uri name _ sum; do
    uri="${uri//\'/}"
    case "$name" in
      *.dsc) version="${name%.dsc}"; continue ;;
    esac
    /usr/lib/apt/apt-helper -o "APT::Sandbox::User=$(id -un)" download-file "$uri" "$work/$name" "$sum" >/dev/null || return 1
  done < <(apt-get "$@" source --print-uris -qq "$p")
  [ -n "$version" ] || return 1
  mkdir "$work/$version" && tar -xf "$work"/*.orig.tar.* -C "$work/$version" --strip-components=1 \
    && tar -xf "$work"/*.debian.tar.* -C "$work/$version" || return 1
  if [ -f "$work/$version/debian/patches/series" ]; then
    (cd "$work/$version" && grep -v '^#' debian/patches/series | while read -r patch _; do
       [ -n "$patch" ] && patch -s -p1 <"debian/patches/$patch" || [ -z "$patch" ]
     done) || return 1
  fi
  touch "$work/$version.dsc"
}

for p in "${need[@]}"; do
  work="$(mktemp -d "$cache/src/.fetch-$p.XXXXXX")"
  if ! fetch_from "$p" "$work" "${apt_opts[@]}" && ! fetch_from "$p" "$work" "${next_opts[@]}" \
      && ! unpack_without_dsc "$p" "$work" "${next_opts[@]}"; then
    echo "fetch-sources.sh: Debian's archive serves no complete source of $p" >&2
    rm -rf "$work"
    exit 1
  fi
  dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [ -d "$dir" ] || { echo "fetch-sources.sh: no source tree for $p" >&2; exit 1; }
  version="$(basename "$(ls "$work"/*.dsc)" .dsc)"
  rm -rf "${cache:?}/src/$p"
  mv "$dir" "$cache/src/$p"
  echo "${version#*_}" >"$cache/src/$p.version"
  rm -rf "$work"
done
