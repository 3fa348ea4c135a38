# The steps the package tests of the libraries share (tests/python,
# tests/postgres): a working folder, failures counted, the packages built
# with CPack from a built tree, the file list and lintian checked. Sourced,
# not run:
#
#   version=1.0.0; . tests/support/debpackage.sh
#   build_packages BUILD_DIR "PACKAGE..." "COMPONENT;..."   (then $work/out/PACKAGE_${version}_${arch}.deb)
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The packages of these install components (CPack's names, e.g. "python",
# ;-separated); each package named must be there. Exits on failure.
build_packages() {
  local build=$1 names=$2 components=$3
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" -D "CPACK_COMPONENTS_ALL=$components" \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not build the packages" >&2
    exit 1
  fi
  local name
  for name in $names; do
    if [ ! -f "$work/out/${name}_${version}_${arch}.deb" ]; then
      echo "FAIL: cpack wrote no ${name}_${version}_${arch}.deb; it wrote: $(ls "$work/out")" >&2
      exit 1
    fi
  done
}

# The package's files (not its folders) are exactly EXPECTED (one a line).
expect_files() {
  local deb=$1 expected
  expected=$(sort <<<"$2")
  local actual
  actual=$(dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $6 }' | sort)
  if [ "$actual" != "$expected" ]; then
    fail "file list differs (< expected, > in the package)"
    diff <(echo "$expected") <(echo "$actual") >&2
  fi
}

# Errors and warnings fail, as for the other packages (tests/package).
expect_lintian_clean() {
  local lintian_out
  lintian_out=$(lintian --allow-root --pedantic "$1" 2>&1)
  if grep -E '^[EW]: ' <<<"$lintian_out" >&2; then
    fail "lintian reports errors or warnings"
  fi
}

# The exit: 1 after any failure, else 0 with a line saying what passed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
}
