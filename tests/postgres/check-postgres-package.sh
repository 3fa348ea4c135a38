#!/usr/bin/env bash
# Builds the Debian packages postgresql-NN-quvexa and libquvexa1 from a
# built tree, checks the extension package's control fields, file list and
# lintian, unpacks both into a temporary root and runs the extension's tests
# (run-tests.sh) on a server loading the unpacked files.
#
#   check-postgres-package.sh BUILD_DIR VERSION COMPONENT
#
# Exit status 0 when everything holds; otherwise 1 after every failed check
# is named on stderr.
set -uo pipefail

build=$1 version=$2 component=$3
here=$(cd "$(dirname "$0")" && pwd)
pg_config=${PG_CONFIG:-pg_config}
major=$("$pg_config" --version | grep -oE '[0-9]+' | head -1)
. "$here/../support/debpackage.sh"
build_packages "$build" "$component libquvexa1" "$component;libquvexa1"
deb="$work/out/${component}_${version}_${arch}.deb"
library="$work/out/libquvexa1_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$component" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = database ] || fail "Section is '$(field Section)'"
for dependency in "libquvexa1 (= $version)" "postgresql-$major" libc6; do
  [[ ", $(field Depends)," == *", $dependency,"* ]] || fail "Depends lacks '$dependency': $(field Depends)"
done

pkglibdir=$("$pg_config" --pkglibdir)
sharedir=$("$pg_config" --sharedir)
expect_files "$deb" "$(printf '%s\n' ".$pkglibdir/quvexa.so" ".$sharedir/extension/quvexa.control" \
  ".$sharedir/extension/quvexa--1.0.sql" "./usr/share/doc/$component/changelog.gz" \
  "./usr/share/doc/$component/copyright")"
modes=$(dpkg-deb -c "$deb" | awk -v f=".$pkglibdir/quvexa.so" '$6 == f { print $1 }')
[ "$modes" = "-rw-r--r--" ] || fail "quvexa.so has mode $modes"

expect_lintian_clean "$deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$library" "$root"
module="$root$pkglibdir/quvexa.so"
if readelf -d "$module" | grep -qE 'RPATH|RUNPATH'; then
  fail "the installed module carries a run path: $(readelf -d "$module" | grep -E 'RPATH|RUNPATH')"
fi
readelf -d "$module" | grep -q 'NEEDED.*\[libquvexa\.so\.1\]' || fail "quvexa.so does not link libquvexa.so.1"
if readelf -S "$module" | grep -q '\.debug_info'; then
  fail "quvexa.so is not stripped"
fi

# The unpacked extension and library, loaded by a real server.
if ! "$here/run-tests.sh" --root "$root" "$root/usr/lib/$multiarch" >&2; then
  fail "the extension's tests failed on the unpacked package"
fi

finish "$component"
