#!/usr/bin/env bash
# Builds the Debian packages python3-quvexa and libquvexa1 from a built
# tree, checks python3-quvexa's control fields and file list, unpacks both
# into a temporary root and runs the package's tests against the unpacked
# files, as an installed package is imported.
#
#   check-python-package.sh BUILD_DIR VERSION PYTHON TESTS_DIR
#
# Exit status 0 when everything holds; otherwise 1 after every failed check
# is named on stderr.
set -uo pipefail

build=$1 version=$2 python=$3 tests=$4
. "$(dirname "$0")/../support/debpackage.sh"
build_packages "$build" "python3-quvexa libquvexa1" "python;libquvexa1"
deb="$work/out/python3-quvexa_${version}_${arch}.deb"
library="$work/out/libquvexa1_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = python3-quvexa ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = python ] || fail "Section is '$(field Section)'"
for dependency in "libquvexa1 (= $version)" python3-numpy python3-pandas "python3 (>= "; do
  [[ ", $(field Depends)" == *", $dependency"* ]] || fail "Depends lacks '$dependency': $(field Depends)"
done
for suggested in python3-dask python3-distributed; do
  [[ "$(field Suggests)" == *"$suggested"* ]] || fail "Suggests lacks $suggested: $(field Suggests)"
done

# Every file in the package's directory, the extension named for the
# Python it was built for.
suffix=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
dir=./usr/lib/python3/dist-packages/quvexa
expected=$(printf "$dir/%s\n" __init__.py __main__.py _accessor.py _checker.py _columns.py _dates.py _enums.py \
  _errors.py _files.py _install.py _many.py _program.py _result.py _words.py dask.py _quvexa.pyi py.typed \
  "_quvexa$suffix")
expect_files "$deb" "$(printf '%s\n' "$expected" ./usr/share/doc/python3-quvexa/changelog.gz \
  ./usr/share/doc/python3-quvexa/copyright)"
expect_lintian_clean "$deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$library" "$root"
extension="$root/${dir#./}/_quvexa$suffix"
if readelf -d "$extension" | grep -qE 'RPATH|RUNPATH'; then
  fail "the installed extension carries a run path: $(readelf -d "$extension" | grep -E 'RPATH|RUNPATH')"
fi
grep -q "PROGRAM_DIR = \"/usr/lib/quvexa\"" "$root/${dir#./}/_install.py" ||
  fail "_install.py does not name /usr/lib/quvexa: $(cat "$root/${dir#./}/_install.py")"

# The unpacked package, and only it: the library from the unpacked
# libquvexa1, found as the loader finds an installed one.
export PYTHONPATH="$root/usr/lib/python3/dist-packages"
export LD_LIBRARY_PATH="$root/usr/lib/$multiarch"
export PYTHONDONTWRITEBYTECODE=1
where=$("$python" -c 'import quvexa, quvexa._quvexa as e; print(quvexa.__file__, e.__file__)')
[[ "$where" == "$root/"*" $root/"* ]] || fail "imported from elsewhere: $where"
loaded=$("$python" -c 'import quvexa, os; print(os.path.realpath([l.split()[-1] for l in open("/proc/self/maps") if "libquvexa.so" in l][0]))')
[[ "$loaded" == "$root/"* ]] || fail "libquvexa loaded from $loaded"
if ! (cd "$tests" && "$python" -m pytest -q -p no:cacheprovider test_check.py test_check_many.py >&2); then
  fail "the package's tests failed on the unpacked package"
fi

finish python3-quvexa
