#!/usr/bin/env bash
# Runs the extension quvexa's tests on a PostgreSQL server of its own:
# pg_regress with the expected outputs in sql/ and expected/, then
# cnid_check against quvexa-check on 100,000 numbers of gencorpus.
#
#   run-tests.sh --install BUILD_DIR COMPONENT LIBQUVEXA_DIR
#       the component installed from a built tree (cmake --install)
#   run-tests.sh --root ROOT LIBQUVEXA_DIR
#       files already under ROOT at the server's paths (an unpacked package),
#       libquvexa in LIBQUVEXA_DIR inside ROOT; ROOT is copied, so the
#       server's user need not reach it
#
# The programs come from QUVEXA_CHECK_PROGRAM, QUVEXA_GENCORPUS_PROGRAM,
# QUVEXA_REGIONDB_PROGRAM and QUVEXA_PYTHON; PG_CONFIG names pg_config.
# QUVEXA_PG_RUN, a command, runs instead of the tests once the server is
# up, with PGHOST, PGPORT and PGUSER set (bench/bench_postgres.sh).
# QUVEXA_PG_RESULTS, a folder, receives pg_regress's outputs when they
# differ from the expected ones.
#
# The server reads extensions from its own share and lib directories only
# (PostgreSQL 15 has no search path for them), and finds those relative to
# the real path of its program. So the test makes a private tree: copies
# of postgres, initdb and pg_ctl at the server's bindir under a temporary
# root, the extension's files at the server's paths there, and the rest of
# the server's share and lib directories linked in. The installed server
# is not touched.
#
# PostgreSQL refuses to run as root: run as root, initdb and the server run
# as QUVEXA_PG_USER (default nobody) through setpriv, in a temporary folder
# that user owns; the clients stay root and connect as the cluster's
# superuser over the private socket (no TCP).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pg_config=${PG_CONFIG:-pg_config}
python=${QUVEXA_PYTHON:-python3}
rows=${QUVEXA_PG_ROWS:-100000}

work=$(mktemp -d)
chmod 755 "$work"
server_started=0
as_server=()

stop_server() {
  if [ "$server_started" = 1 ]; then
    "${as_server[@]}" "$tree$bindir/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1
    server_started=0
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

die() {
  echo "FAIL: $*" >&2
  exit 1
}

bindir=$("$pg_config" --bindir)
pkglibdir=$("$pg_config" --pkglibdir)
sharedir=$("$pg_config" --sharedir)
tree="$work/tree"
mkdir -p "$tree"

case "${1:-}" in
  --install)
    [ $# -eq 4 ] || die "usage: run-tests.sh --install BUILD_DIR COMPONENT LIBQUVEXA_DIR"
    DESTDIR="$tree" cmake --install "$2" --component "$3" >"$work/install.log" 2>&1 ||
      { cat "$work/install.log" >&2; die "cmake --install of $3"; }
    libdir=$4
    ;;
  --root)
    [ $# -eq 3 ] || die "usage: run-tests.sh --root ROOT LIBQUVEXA_DIR"
    cp -a "$2/." "$tree/"
    case "$3" in
      "$2"/*) libdir="$tree/${3#"$2"/}" ;;
      *) die "$3 is not inside $2" ;;
    esac
    ;;
  *) die "usage: run-tests.sh --install BUILD_DIR COMPONENT LIBQUVEXA_DIR | --root ROOT LIBQUVEXA_DIR" ;;
esac
[ -f "$tree$pkglibdir/quvexa.so" ] || die "no quvexa.so at $pkglibdir in the installed files"
[ -f "$tree$sharedir/extension/quvexa.control" ] || die "no quvexa.control at $sharedir/extension"

# What the extension's files do not provide, linked from the server's.
link_missing() {
  local from=$1 to=$2 entry name
  mkdir -p "$to"
  for entry in "$from"/*; do
    name=$(basename "$entry")
    if [ -d "$to/$name" ] && [ ! -L "$to/$name" ] && [ -d "$entry" ]; then
      link_missing "$entry" "$to/$name"
    elif [ ! -e "$to/$name" ]; then
      ln -s "$entry" "$to/$name"
    fi
  done
}
link_missing "$sharedir" "$tree$sharedir"
link_missing "$pkglibdir" "$tree$pkglibdir"
mkdir -p "$tree$bindir"
for program in postgres initdb pg_ctl; do
  cp "$bindir/$program" "$tree$bindir/$program"
done
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

if [ "$(id -u)" -eq 0 ]; then
  user=${QUVEXA_PG_USER:-nobody}
  chown -R "$user:" "$work"
  chown -R root: "$tree"
  as_server=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
fi

socket="$work/socket"
mkdir -p "$socket"
[ "${#as_server[@]}" -eq 0 ] || chown "$user:" "$socket"
"${as_server[@]}" "$tree$bindir/initdb" -D "$work/data" -U postgres --auth=trust -E UTF8 --locale=C --no-sync \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; die "initdb"; }
cat >>"$work/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$socket'
port = 5432
fsync = off
max_worker_processes = 8
max_parallel_workers = 4
EOF

# Region databases in the data directory, named by relative paths, so the
# expected outputs do not hold the folder's name: a small table of its own
# and a file that is no database.
printf 'code,name\n110000,测试省\n110100,测试市\n110105,测试区\n' >"$work/regions.csv"
"${QUVEXA_REGIONDB_PROGRAM:?}" write "$work/regions.csv" "$work/data/test-regions.mdb" >/dev/null ||
  die "regiondb could not write the test's region database"
echo "not an Access database" >"$work/data/not-a-database.mdb"
[ "${#as_server[@]}" -eq 0 ] || chown "$user:" "$work/data/test-regions.mdb" "$work/data/not-a-database.mdb"

"${as_server[@]}" "$tree$bindir/pg_ctl" -D "$work/data" -l "$work/data/server.log" -w -t 60 start >/dev/null ||
  { cat "$work/data/server.log" >&2; die "the server did not start"; }
server_started=1
export PGHOST="$socket" PGPORT=5432 PGUSER=postgres

# The server must load the extension from the private tree.
psql_() { "$bindir/psql" -X -q -v ON_ERROR_STOP=1 "$@"; }
failures=0

if [ -n "${QUVEXA_PG_RUN:-}" ]; then
  $QUVEXA_PG_RUN
  exit
fi

tests=(quvexa_verdicts quvexa_functions quvexa_index quvexa_parallel quvexa_hostile quvexa_region_file)
cp -r "$here/sql" "$here/expected" "$work/"
if ! "$pkglibdir/pgxs/src/test/regress/pg_regress" --inputdir="$work" --outputdir="$work/regress" \
  --bindir="$bindir" --host="$socket" --port=5432 --user=postgres --dbname=quvexa_regression \
  "${tests[@]}" >"$work/regress.log" 2>&1; then
  cat "$work/regress.log" >&2
  cat "$work/regress/regression.diffs" >&2 2>/dev/null
  # QUVEXA_PG_RESULTS keeps the outputs, to look at or to take as expected.
  [ -z "${QUVEXA_PG_RESULTS:-}" ] || cp -r "$work/regress/results/." "$QUVEXA_PG_RESULTS/"
  failures=$((failures + 1))
fi
# The backend's own mappings: the module from the private tree, libquvexa
# from the directory given, not copies installed elsewhere.
maps=$(psql_ -d quvexa_regression -At -c "SELECT cnid_valid('', '2025-06-30')" \
  -c "SELECT line FROM regexp_split_to_table(pg_read_file('/proc/self/maps'), E'\\n') AS line WHERE line LIKE '%quvexa%'") ||
  die "reading the backend's mappings"
for file in "$tree$pkglibdir/quvexa.so" "$(readlink -f "$libdir/libquvexa.so.1")"; do
  grep -qF " $file" <<<"$maps" || die "the backend has not loaded $file; it maps: $(grep -o '/.*' <<<"$maps" | sort -u)"
done

# cnid_check against quvexa-check on the same numbers, every column, in
# both languages.
"${QUVEXA_GENCORPUS_PROGRAM:?}" --rows="$rows" --plain --today=2025-06-30 >"$work/corpus.txt" ||
  die "gencorpus"
psql_ -d quvexa_regression <<EOF || die "loading the corpus"
CREATE EXTENSION IF NOT EXISTS quvexa;
CREATE TABLE corpus (n bigint GENERATED ALWAYS AS IDENTITY, id text);
\copy corpus (id) FROM '$work/corpus.txt' WITH (FORMAT csv, DELIMITER E'\x01', QUOTE E'\x02', NULL E'\x03')
EOF
for lang in zh en; do
  "${QUVEXA_CHECK_PROGRAM:?}" --today=2025-06-30 --no-duplicates --column=1 --format=csv --lang="$lang" \
    "$work/corpus.txt" -o "$work/check-$lang.csv" 2>/dev/null || die "quvexa-check --lang=$lang"
  PGOPTIONS="-c quvexa.lang=$lang" psql_ -d quvexa_regression <<EOF || die "exporting cnid_check's answers"
\copy (SELECT n, id, (r).number, cnid_verdict_word((r).verdict), (r).province, (r).city, (r).county, to_char((r).birth_date, 'YYYY-MM-DD'), (r).sex, (r).notes, cnid_doc_type_word((r).doc_type), (r).age FROM (SELECT n, id, cnid_check(id, '2025-06-30') AS r FROM corpus OFFSET 0) s ORDER BY n) TO '$work/pg-$lang.csv' WITH (FORMAT csv)
EOF
  "$python" "$here/compare_with_check.py" "$work/corpus.txt" "$work/check-$lang.csv" "$work/pg-$lang.csv" ||
    failures=$((failures + 1))
done

stop_server
if [ "$failures" -ne 0 ]; then
  echo "$failures part(s) failed" >&2
  exit 1
fi
echo "quvexa extension: all tests passed"
