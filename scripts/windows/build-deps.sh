#!/usr/bin/env bash
# Cross-builds the libraries Quvexa needs for Windows from Debian's source
# packages (fetch-sources.sh) into one prefix, and prints its path.
#
#   scripts/windows/build-deps.sh CACHE_DIR [qt-core|qt-full|none]
#
# It prints the two prefixes, Qt's and the other libraries', as a CMake list:
# CACHE_DIR/qt-KEY and CACHE_DIR/libs-KEY, each KEY a hash of the source
# versions, the steps that build them, the toolchain file and the compiler.
# A change of any of them builds a new prefix, and an unchanged one is reused
# as it is. Each library leaves a stamp there, so an interrupted build goes on
# where it stopped.
#
# Qt is shared (one build for every program and test, and LGPL's relinking is
# a matter of swapping DLLs); the small C libraries are static. "qt-core"
# builds only QtCore and QtTest (the list engine and its tests), "qt-full"
# (the default) adds QtGui, QtWidgets and the windows platform plugin;
# "none" leaves Qt out.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cache="${1:?usage: build-deps.sh CACHE_DIR [qt-core|qt-full]}"
qt_parts="${2:-qt-full}"
triplet=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"

packages=(qt6-base icu libzip expat libxlsxwriter freexl glib2.0 libxml2 mdbtools)
"$here/fetch-sources.sh" "$cache" "${packages[@]}"

# Qt has a prefix of its own, keyed by its version and options alone: a change
# to the small libraries' steps does not build Qt again.
compiler="$($triplet-g++-posix --version | head -1)"
key="$( { for p in "${packages[@]}"; do [ "$p" = qt6-base ] || [ "$p" = icu ] || echo "$p $(cat "$cache/src/$p.version")"; done
          sed '/^# qt-options-start/,/^# qt-options-end/d' "$0"; cat "$toolchain"; echo "$compiler"; } | sha256sum | cut -c1-12)"
qt_key="$( { cat "$cache/src/qt6-base.version" "$cache/src/icu.version"; sed -n '/^# qt-options-start/,/^# qt-options-end/p' "$0"
             cat "$toolchain"; echo "$compiler"; } | sha256sum | cut -c1-12)"
# The libraries link ICU from Qt's prefix, so theirs follows Qt's.
key="$(echo "$key $qt_key" | sha256sum | cut -c1-12)"
prefix="$cache/libs-$key"
qt_prefix="$cache/qt-$qt_key"
build="$cache/build"
mkdir -p "$prefix/include" "$prefix/lib" "$qt_prefix" "$build"
# Both prefixes are where the toolchain file looks (Qt finds ICU in its own).
export QUVEXA_WINDOWS_PREFIX="$qt_prefix;$prefix"
log() { echo "build-deps.sh: $*" >&2; }
timed() { local what="$1" t0=$SECONDS; shift; "$@" && log "$what built in $((SECONDS - t0)) s"; }

cmake_lib() { # name source-dir cmake-args...
  local name="$1" src="$2"
  shift 2
  cmake -S "$src" -B "$build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build/$name.log" 2>&1 \
    && { [ -z "${AFTER_CONFIGURE:-}" ] || $AFTER_CONFIGURE "$build/$name"; } \
    && { [ -z "${QT_FIRST_TARGETS:-}" ] || timed "$name: ${QT_FIRST_TARGETS}" \
           cmake --build "$build/$name" -j"$jobs" --target ${QT_FIRST_TARGETS} >>"$build/$name.log" 2>&1; } \
    && cmake --build "$build/$name" -j"$jobs" >>"$build/$name.log" 2>&1 \
    && cmake --install "$build/$name" >>"$build/$name.log" 2>&1 \
    || { log "$name failed; the log is $build/$name.log"; tail -30 "$build/$name.log" >&2; exit 1; }
}

step() { # name function [prefix]: runs the function once per prefix
  local into="${3:-$prefix}"
  [ -f "$into/.done-$1" ] && return 0
  log "building $1"
  local t0=$SECONDS
  "$2"
  touch "$into/.done-$1"
  log "$1 built in $((SECONDS - t0)) s"
}

# iconv for freexl, libxml2 and the text conversions: GLib's Windows iconv
# (win_iconv.c, in the public domain) over the system's code pages.
build_iconv() {
  local d="$build/iconv"
  mkdir -p "$d"
  cat >"$prefix/include/iconv.h" <<'H'
/* iconv over the Windows code pages (GLib's win_iconv.c). */
#ifndef QUVEXA_WIN_ICONV_H
#define QUVEXA_WIN_ICONV_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void *iconv_t;
iconv_t iconv_open(const char *tocode, const char *fromcode);
int iconv_close(iconv_t cd);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
#ifdef __cplusplus
}
#endif
#endif
H
  # freexl's configure asks for libcharset's locale_charset (and then uses
  # none): the ANSI code page's name.
  cat >"$d/localcharset.c" <<'C'
#include <windows.h>
#include <stdio.h>
const char *locale_charset(void)
{
    static char name[16];
    snprintf(name, sizeof name, "CP%u", GetACP());
    return name;
}
C
  echo 'const char *locale_charset(void);' >"$prefix/include/localcharset.h"
  $triplet-gcc-posix -O2 -c "$cache/src/glib2.0/glib/win_iconv.c" -o "$d/win_iconv.o"
  $triplet-gcc-posix -O2 -c "$d/localcharset.c" -o "$d/localcharset.o"
  $triplet-gcc-ar-posix rcs "$prefix/lib/libiconv.a" "$d/win_iconv.o" "$d/localcharset.o"
}

# Debian's security fixes test "#if XML_DTD == 1", as its autotools build
# defines it; expat's CMake build defines it empty.
expat_dtd_one() { sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$1/expat_config.h"; }
# libmdb reads a database from memory through fmemopen, which Windows lacks:
# the same over a temporary file the system keeps in its cache and deletes
# when the stream is closed.
build_compat() {
  local d="$build/compat"
  mkdir -p "$d"
  cat >"$prefix/include/quvexa_fmemopen.h" <<'H'
#include <stdio.h>
#ifdef __cplusplus
extern "C"
#endif
FILE *fmemopen(void *buffer, size_t size, const char *mode);
H
  cat >"$d/fmemopen.c" <<'C'
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

FILE *fmemopen(void *buffer, size_t size, const char *mode)
{
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    if (strchr(mode, 'w') || strchr(mode, '+') || strchr(mode, 'a'))
        return NULL; /* read-only streams only */
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"qvx", 0, name))
        return NULL;
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return NULL;
    }
    const char *p = buffer;
    while (size > 0) {
        DWORD n = size > 0x10000000u ? 0x10000000u : (DWORD)size, done = 0;
        if (!WriteFile(h, p, n, &done, NULL) || done == 0) {
            CloseHandle(h);
            return NULL;
        }
        p += done;
        size -= done;
    }
    SetFilePointer(h, 0, NULL, FILE_BEGIN);
    int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return NULL;
    }
    FILE *f = _fdopen(fd, "rb");
    if (!f)
        _close(fd);
    return f;
}
C
  $triplet-gcc-posix -O2 -c "$d/fmemopen.c" -o "$d/fmemopen.o"
  $triplet-gcc-ar-posix rcs "$prefix/lib/libquvexa_compat.a" "$d/fmemopen.o"
}

build_expat() {
  AFTER_CONFIGURE=expat_dtd_one cmake_lib expat "$cache/src/expat/expat" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
}

build_libzip() {
  cmake_lib libzip "$cache/src/libzip" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_xlsxwriter() {
  cmake_lib libxlsxwriter "$cache/src/libxlsxwriter" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF
}

autotools_lib() { # name source-dir configure-args...
  local name="$1" src="$2"
  shift 2
  rm -rf "$build/$name"
  cp -a "$src" "$build/$name"
  (cd "$build/$name" \
    && ./configure --host=$triplet --prefix="$prefix" --enable-static --disable-shared \
         CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@" \
    && make -j"$jobs" && make install) >"$build/$name.log" 2>&1 \
    || { log "$name failed; the log is $build/$name.log"; tail -30 "$build/$name.log" >&2; exit 1; }
}

build_freexl() {
  autotools_lib freexl "$cache/src/freexl" LIBS="-liconv"
  # Linked statically, it needs iconv too.
  sed -i 's/^Libs: .*/& -liconv/' "$prefix/lib/pkgconfig/freexl.pc"
}

# Only libmdb, without GLib (its own small stand-in) and without the SQL
# engine (LEX and YACC left unset), text through iconv.
build_mdbtools() {
  local d="$build/mdbtools"
  rm -rf "$d"
  cp -a "$cache/src/mdbtools" "$d"
  # Its configure knows MSVC's locale type on Windows, not mingw's; and for
  # mingw it adds a libtool flag that fails every plain link test (iconv's
  # among them) and renames a process call only its programs use.
  sed -i -e 's/^LOCALE_T=locale_t$/AS_CASE([$host], [*mingw*], [LOCALE_T=_locale_t], [LOCALE_T=locale_t])/' \
         -e 's/\[LDFLAGS="$LDFLAGS -no-undefined" CFLAGS="$CFLAGS -D_spawnv=spawnv"\]/[]/' "$d/configure.ac"
  grep -q 'no-undefined' "$d/configure.ac" && { log "mdbtools: configure.ac not as expected"; exit 1; }
  (cd "$d" && autoreconf -fi \
    && ./configure --host=$triplet --prefix="$prefix" --enable-static --disable-shared --disable-glib \
         --disable-man --enable-iconv LEX=none YACC=none ac_cv_func_fmemopen=yes \
         CPPFLAGS="-I$prefix/include -include quvexa_fmemopen.h" LDFLAGS="-L$prefix/lib" \
         LIBS="-lquvexa_compat -liconv" \
    && make -C src/libmdb -j"$jobs" && make -C src/libmdb install && make -C include install \
    && make install-pkgconfigDATA \
    && grep -q '^#define MDBTOOLS_H_HAVE_ICONV_H 1' "$prefix/include/mdbtools.h") >"$build/mdbtools.log" 2>&1 \
    || { log "mdbtools failed; the log is $build/mdbtools.log"; tail -30 "$build/mdbtools.log" >&2; exit 1; }
  # The stand-ins for GLib and fmemopen come with it.
  sed -i -e 's/^Requires:.*/Requires:/' -e 's/^Libs: .*/& -lquvexa_compat -liconv/' "$prefix/lib/pkgconfig/libmdb.pc"
}

# Web pages in GB 18030 are read through ICU, as Windows' own converter for
# that code page is missing under Wine, and the same ICU as Qt's.
build_libxml2() {
  cmake_lib libxml2 "$cache/src/libxml2" -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_ICU=ON \
    -DCMAKE_PREFIX_PATH="$prefix;$qt_prefix" -DLIBXML2_WITH_ICONV=ON -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
    -DLIBXML2_WITH_THREADS=ON -DLIBXML2_WITH_MODULES=OFF -DIconv_INCLUDE_DIR="$prefix/include" \
    -DIconv_LIBRARY="$prefix/lib/libiconv.a"
  sed -i "s|^Libs.private:|Libs.private: -L$qt_prefix/lib|" "$prefix/lib/pkgconfig/libxml-2.0.pc"
}

# qt-options-start
# ICU, as Debian's Qt has it: QStringConverter's GB 18030 (lists from
# Chinese Excel and WPS) is ICU's, the same converter as on Linux. ICU
# builds its data with its own tools, so a build for this machine first.
build_icu() {
  local src="$cache/src/icu/source" host="$build/icu-host" cross="$build/icu-cross"
  local options=(--disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex)
  mkdir -p "$host" "$cross"
  (cd "$host" && "$src/configure" "${options[@]}" && make -j"$jobs") >"$build/icu-host.log" 2>&1 \
    || { log "icu (build machine) failed; the log is $build/icu-host.log"; tail -30 "$build/icu-host.log" >&2; exit 1; }
  (cd "$cross" && "$src/configure" --host=$triplet --with-cross-build="$host" --prefix="$qt_prefix" \
       --enable-shared --disable-static "${options[@]}" CC=$triplet-gcc-posix CXX=$triplet-g++-posix \
    && make -j"$jobs" && make install) >"$build/icu-cross.log" 2>&1 \
    || { log "icu failed; the log is $build/icu-cross.log"; tail -30 "$build/icu-cross.log" >&2; exit 1; }
}

# Tablets are left out: Debian's source drops Wacom's wintab.h.
qt_common=(
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
  -DFEATURE_icu=ON -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF
  -DFEATURE_testlib=ON -DFEATURE_vulkan=OFF
)
build_qt_core() {
  prefix="$qt_prefix" AFTER_CONFIGURE=qt_check_icu cmake_lib qt-core "$cache/src/qt6-base" "${qt_common[@]}" -DFEATURE_gui=OFF -DFEATURE_widgets=OFF "-UICU_*"
}
# Qt leaves out a feature whose library it does not find; ICU must be in
# (and ICU_* is looked for afresh, not taken from an earlier configure).
qt_check_icu() {
  grep -q '^FEATURE_icu:BOOL=ON' "$1/CMakeCache.txt" && grep -q '^QT_FEATURE_icu:INTERNAL=ON' "$1/CMakeCache.txt" \
    || { log "Qt was configured without ICU"; exit 1; }
}
build_qt_full() {
  prefix="$qt_prefix" AFTER_CONFIGURE=qt_check_icu QT_FIRST_TARGETS="Core Test" cmake_lib qt-full "$cache/src/qt6-base" "${qt_common[@]}" -DFEATURE_gui=ON -DFEATURE_widgets=ON \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_jpeg=OFF -DFEATURE_fontconfig=OFF -DFEATURE_freetype=OFF \
    -DFEATURE_tabletevent=OFF "-UICU_*"
}

# qt-options-end

# ICU first: Qt and libxml2 use it.
step icu build_icu "$qt_prefix"
step iconv build_iconv
step compat build_compat
step expat build_expat
step libzip build_libzip
step libxlsxwriter build_xlsxwriter
step freexl build_freexl
step libxml2 build_libxml2
step mdbtools build_mdbtools
if [ "$qt_parts" = none ]; then
  :
elif [ "$qt_parts" = qt-core ]; then
  [ -f "$qt_prefix/.done-qt-full" ] || step qt-core build_qt_core "$qt_prefix"
else
  step qt-full build_qt_full "$qt_prefix"
fi
# Prefixes of other versions or flags are of no further use.
for old in "$cache"/libs-* "$cache"/qt-*; do
  [ "$old" = "$prefix" ] || [ "$old" = "$qt_prefix" ] || rm -rf "$old"
done
# For CMAKE_PREFIX_PATH.
echo "$qt_prefix;$prefix"
