#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks its control fields and
# file list, runs desktop-file-validate, appstreamcli and lintian on it,
# unpacks it into a temporary root and runs the unpacked tools and program.
#
#   check-package.sh BUILD_DIR DRIVER_PLUGIN_DIR VERSION SUPPORT_NUMBER APPSTREAM_ID TOOL[:beside|:helper]...
#
# Exit status 0 when everything holds; otherwise 1 after every failed check
# is named on stderr.
set -uo pipefail

build=$1 plugins=$2 version=$3 support=$4 appstream_id=$5
shift 5
# TOOL, or TOOL:beside for a tool installed beside the database with a link
# in /usr/bin, or TOOL:helper for a program the others start, in the program
# directory only (no link, no manual page).
tools=() beside=() helpers=()
for entry in "$@"; do
  if [ "${entry#*:}" = helper ]; then
    helpers+=("${entry%%:*}")
    continue
  fi
  tools+=("${entry%%:*}")
  [ "${entry#*:}" = beside ] && beside+=("${entry%%:*}")
done

arch=$(dpkg --print-architecture)
deb_name="quvexa_${version}_${arch}.deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Compares a command's standard output and exit status with what is expected.
expect_output() {
  local what=$1 expected=$2 status_expected=$3
  shift 3
  local out status
  out=$("$@" 2>"$work/stderr")
  status=$?
  if [ "$status" -ne "$status_expected" ]; then
    fail "$what: exit status $status, expected $status_expected; stderr: $(cat "$work/stderr")"
  elif [ "$out" != "$expected" ]; then
    fail "$what: output differs"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$out") >&2
  fi
}

# 1. The package, from the build tree's install rules.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
deb="$work/out/$deb_name"
if [ ! -f "$deb" ]; then
  echo "FAIL: cpack wrote no $deb_name; it wrote: $(ls "$work/out")" >&2
  exit 1
fi

# 2. Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quvexa ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
# shlibdeps: the libraries the binaries link, each with its version floor.
libs=(libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmdb3)
[[ " ${helpers[*]} " == *" quvexa-xls-rows "* ]] && libs+=(libfreexl1)
for lib in "${libs[@]}"; do
  [[ ", $(field Depends)" == *", $lib (>= "* ]] || fail "Depends lacks '$lib (>= ...)': $(field Depends)"
done
description=$(field Description)
[[ "$description" == "check Chinese citizen identity numbers and show their region"$'\n'* ]] ||
  fail "Description synopsis: $(head -n 1 <<<"$description")"
grep -q 'ISO 7064 MOD 11-2' <<<"$description" || fail "Description has no English text"
grep -q '校验、升位中国大陆居民身份证号码' <<<"$description" || fail "Description has no Chinese text"

# 3. File list: exactly these files and links, no others.
expected_files=(
  ./usr/bin/quvexa
  ./usr/lib/quvexa/quvexa
  ./usr/lib/quvexa/sfzq6.mdb
  ./usr/share/applications/quvexa.desktop
  ./usr/share/doc/quvexa/changelog.gz
  ./usr/share/doc/quvexa/copyright
  ./usr/share/lintian/overrides/quvexa
  ./usr/share/man/man1/quvexa.1.gz
  "./usr/share/metainfo/$appstream_id.metainfo.xml"
)
for size in 16 22 24 32 48 64 128 256; do
  expected_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/quvexa.png")
done
for tool in "${tools[@]}"; do
  expected_files+=("./usr/bin/$tool" "./usr/share/man/man1/$tool.1.gz")
done
for tool in "${beside[@]}" "${helpers[@]}"; do
  expected_files+=("./usr/lib/quvexa/$tool")
done
actual=$(dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $6 }' | sort)
expected=$(printf '%s\n' "${expected_files[@]}" | sort)
if [ "$actual" != "$expected" ]; then
  fail "file list differs (< expected, > in the package)"
  diff <(echo "$expected") <(echo "$actual") >&2
fi
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "files not owned by root/root: $owners"

# 4. Unpacked tree.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in quvexa "${beside[@]}"; do
  link=$(readlink "$root/usr/bin/$program")
  [ "$link" = "../lib/quvexa/$program" ] || fail "/usr/bin/$program links to '$link'"
done

# 5. The validators.
if ! out=$(desktop-file-validate "$root/usr/share/applications/quvexa.desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$appstream_id.metainfo.xml" 2>&1); then
  fail "appstreamcli validate: $out"
fi
# Errors and warnings fail; info and experimental tags are listed in the
# package's lintian overrides or the closing notes.
lintian_out=$(lintian --allow-root --pedantic "$deb" 2>&1)
if grep -E '^[EW]: ' <<<"$lintian_out" >&2; then
  fail "lintian reports errors or warnings"
fi

# 6. Manual pages: one per command, compressed, a page of section 1.
for command in quvexa "${tools[@]}"; do
  page="$root/usr/share/man/man1/$command.1.gz"
  if ! zcat "$page" 2>/dev/null | grep -q "^\.TH \"*${command^^}\"* \"*1\"* "; then
    fail "no manual page of section 1 for $command"
  fi
done

# 7. The unpacked tools.
for tool in "${tools[@]}"; do
  if ! out=$("$root/usr/bin/$tool" --version 2>&1) || [[ "$out" != *"$version"* ]]; then
    fail "$tool --version: $out"
  fi
done
expect_output "regiondb --version" "regiondb (Quvexa) $version" 0 "$root/usr/bin/regiondb" --version
expect_output "regiondb lookup on the unpacked sfzq6.mdb" \
  "province 110000: 北京市
city 110100: 市辖区
county 110105: 朝阳区" 0 \
  "$root/usr/bin/regiondb" lookup "$root/usr/lib/quvexa/sfzq6.mdb" 110105491231002

# The helper programs run from the unpacked tree (their libraries resolve):
# called without a file, each exits 2.
for helper in "${helpers[@]}"; do
  "$root/usr/lib/quvexa/$helper" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 2 ] || fail "$helper without arguments: exit status $status, expected 2"
done

# 8. The unpacked program, started through the /usr/bin link, finds the
# database beside the real file and shows the names after a query.
expect_output "query in the unpacked program" \
  "program directory: $root/usr/lib/quvexa
cSheng: 北京市
cShi: 市辖区
cXian: 朝阳区
Borth: 1949年12月31日
Sex: 女
State: █ 查询完毕！如需显示详细资料，请咨询QQ客服：$support █" 0 \
  env QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" \
  QT_QPA_GENERIC_PLUGINS=quvexaquerydriver:110105491231002 \
  timeout 60 "$root/usr/bin/quvexa"

# 9. The C library's packages: a C program built against the unpacked
# libquvexa-dev with pkg-config, linked with -lquvexa, run on libquvexa1.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib_root="$work/libroot"
for package in libquvexa1 libquvexa-dev; do
  file="$work/out/${package}_${version}_${arch}.deb"
  if [ ! -f "$file" ]; then
    fail "no $package package"
    continue
  fi
  dpkg-deb -x "$file" "$lib_root"
done
if [ -f "$lib_root/usr/lib/$multiarch/libquvexa.so.1" ]; then
  exported=$(nm -D --defined-only --with-symbol-versions "$lib_root/usr/lib/$multiarch/libquvexa.so.1" \
    | awk '{print $3}' | grep -v -e '^quvexa_[a-z0-9_]*@@QUVEXA_1$' -e '^QUVEXA_1$' || true)
  [ -z "$exported" ] || fail "libquvexa.so.1 exports more than quvexa_* under QUVEXA_1: $exported"
  flags=$(PKG_CONFIG_SYSROOT_DIR="$lib_root" PKG_CONFIG_LIBDIR="$lib_root/usr/lib/$multiarch/pkgconfig" \
    pkg-config --cflags --libs quvexa) || fail "pkg-config quvexa"
  source_dir=$(cd "$(dirname "$0")" && pwd)
  # shellcheck disable=SC2086 # the flags are words
  if cc -std=c99 -o "$work/checklines" "$source_dir/../capi/checklines.c" $flags 2>"$work/cc.log"; then
    printf '110105491231002\n' >"$work/one.txt"
    out=$(LD_LIBRARY_PATH="$lib_root/usr/lib/$multiarch" "$work/checklines" --today=20250630 "$work/one.txt" 2>&1)
    [[ "$out" == *"110105491231002,11010519491231002X,有效（15位已升级）,北京市,市辖区,朝阳区,1949-12-31,女"* ]] \
      || fail "checklines built with pkg-config: $out"
  else
    fail "a C program does not build against libquvexa-dev: $(cat "$work/cc.log")"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages $deb_name, libquvexa1, libquvexa-dev: control fields, file list, validators, unpacked tools, program and C library all pass"
