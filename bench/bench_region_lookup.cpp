// Region lookup speed on the national table (data/regions.csv, 7,040 rows),
// written with the writer as the build writes sfzq6.mdb. Keys at the end of
// the table make every lookup scan the whole table: the window's three
// lookups for such a number should take at most 1 ms together.
//
// For comparison, the straightforward libmdb scan: bind both columns and
// mdb_fetch_row until the code matches, which converts every row's text.

#include "bench/nationaldb.h"
#include "region/lookup/libmdbenvironment.h"
#include "region/lookup/libmdbheader.h"
#include "region/lookup/regionlookup.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// QUVEXA_BENCH_DB names another database to measure (one holding the
// national table, e.g. one written by an older regiondb, to tell changes of
// the lookup from changes of the file).
const QString &nationalDb()
{
    static QTemporaryDir dir;
    static const QString path = qEnvironmentVariableIsSet("QUVEXA_BENCH_DB") ? qEnvironmentVariable("QUVEXA_BENCH_DB")
                                                                             : writeNationalDatabase(dir);
    return path;
}

// The last row of regions.csv: 820000 澳门特别行政区.
const QString kLastCode = QStringLiteral("820000");
const QString kLastNumber = QStringLiteral("820000200001010000");

void BM_LookupOne_LastRow(benchmark::State &state)
{
    const QString db = nationalDb();
    std::unique_ptr<region::Connection> cn;
    std::unique_ptr<region::Recordset> rs;
    for (auto _ : state) {
        region::LookupResult r = region::lookupName(cn, rs, db, kLastCode);
        benchmark::DoNotOptimize(r);
        if (r.status != region::LookupStatus::Found)
            state.SkipWithError("last row not found");
    }
}
BENCHMARK(BM_LookupOne_LastRow)->Unit(benchmark::kMicrosecond);

void queryThree(benchmark::State &state, const QString &number)
{
    const QString db = nationalDb();
    std::unique_ptr<region::Connection> cn;
    std::unique_ptr<region::Recordset> rs;
    for (auto _ : state) {
        QString p = region::lookupName(cn, rs, db, region::provinceKey(number)).name;
        QString c = region::lookupName(cn, rs, db, region::cityKey(number)).name;
        QString x = region::lookupName(cn, rs, db, region::countyKey(number)).name;
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(x);
    }
}

void BM_QueryThree_LastRow(benchmark::State &state) { queryThree(state, kLastNumber); }
BENCHMARK(BM_QueryThree_LastRow)->Unit(benchmark::kMicrosecond);

void BM_QueryThree_NotFound(benchmark::State &state) { queryThree(state, QStringLiteral("990101200001010000")); }
BENCHMARK(BM_QueryThree_NotFound)->Unit(benchmark::kMicrosecond);

void BM_QueryThree_110105(benchmark::State &state) { queryThree(state, QStringLiteral("110105199001011234")); }
BENCHMARK(BM_QueryThree_110105)->Unit(benchmark::kMicrosecond);

// Baseline: libmdb's own bound-column scan of the same file for the last row.
void BM_Baseline_LibmdbFetchRow_LastRow(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(nationalDb());
    const QByteArray key = kLastCode.toUtf8();
    for (auto _ : state) {
        MdbHandle *mdb = mdb_open(path.constData(), MDB_NOFLAGS);
        MdbTableDef *table = mdb ? mdb_read_table_by_name(mdb, const_cast<gchar *>("city"), MDB_TABLE) : nullptr;
        if (!table) {
            state.SkipWithError("cannot open");
            break;
        }
        mdb_read_columns(table);
        mdb_rewind_table(table);
        std::vector<char> code(mdb->bind_size), name(mdb->bind_size);
        mdb_bind_column_by_name(table, const_cast<gchar *>("code"), code.data(), nullptr);
        mdb_bind_column_by_name(table, const_cast<gchar *>("name"), name.data(), nullptr);
        bool found = false;
        while (mdb_fetch_row(table)) {
            if (std::strcmp(code.data(), key.constData()) == 0) {
                found = true;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        mdb_free_tabledef(table);
        mdb_close(mdb);
    }
}
BENCHMARK(BM_Baseline_LibmdbFetchRow_LastRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    region::clearLibmdbEnvironment();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
