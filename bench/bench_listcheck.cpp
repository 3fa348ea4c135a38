// The list check's speed: the deep check of one number, the region table,
// and whole runs of checkList over the generated corpus of 1,000,000 rows
// with the bundled national table, annotated (to /dev/null) and --summary,
// on one and two worker threads. Rows per second are the items_per_second.

#include "region/lookup/citytable.h"
#include "tools/gencorpus/corpus.h"
#include "tools/gencorpus/corpuscodes.h"
#include "identity/deepcheck.h"
#include "region/lookup/libmdbenvironment.h"
#include "listcheck/listcheck.h"
#include "region/table/regiontable.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kCorpusRows = 1000000;

std::vector<std::uint32_t> nationalCodes()
{
    return corpus::regionCodes(region::readCityTable(QStringLiteral(BUNDLED_MDB)));
}

// The corpus, written once into a temporary directory (labels and numbers).
struct Corpus {
    QTemporaryDir dir;
    QString file;
    std::vector<std::string> numbers;

    Corpus()
    {
        corpus::Generator generator(nationalCodes(), corpus::CorpusOptions{});
        std::string text = generator.header();
        for (std::int64_t i = 0; i < kCorpusRows; ++i)
            generator.appendRow(text);
        file = dir.filePath(QStringLiteral("corpus.csv"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()))
            std::fprintf(stderr, "cannot write the corpus\n");
        std::size_t pos = text.find('\n') + 1;
        while (pos < text.size() && numbers.size() < 100000) {
            const std::size_t end = text.find('\n', pos);
            const std::size_t comma = text.find(',', pos);
            numbers.push_back(text.substr(comma + 1, end - comma - 1));
            pos = end + 1;
        }
    }
};

Corpus &corpusFile()
{
    static Corpus c;
    return c;
}

void BM_DeepCheck(benchmark::State &state)
{
    region::LookupStatus status;
    const region::RegionTable table = region::RegionTable::read(QStringLiteral(BUNDLED_MDB), &status);
    struct Counties : identity::CountyCodes {
        const region::RegionTable *t;
        bool hasCounty(std::uint32_t code) const override { return t->contains(code); }
    } counties;
    counties.t = &table;
    const std::vector<std::string> &numbers = corpusFile().numbers;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &n = numbers[i];
        benchmark::DoNotOptimize(identity::deepCheck(n, 20250630, &counties));
        if (++i == numbers.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeepCheck);

void BM_RegionTableFind(benchmark::State &state)
{
    region::LookupStatus status;
    const region::RegionTable table = region::RegionTable::read(QStringLiteral(BUNDLED_MDB), &status);
    std::vector<std::uint32_t> codes = nationalCodes();
    std::uint32_t x = 12345;
    for (auto _ : state) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t code = codes[x % codes.size()];
        benchmark::DoNotOptimize(table.find(code));
        benchmark::DoNotOptimize(table.find(region::cityCode(code)));
        benchmark::DoNotOptimize(table.find(region::provinceCode(code)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegionTableFind);

void runCheckList(benchmark::State &state, bool summaryOnly)
{
    const Corpus &c = corpusFile();
    listcheck::RunOptions options;
    options.dbFile = QStringLiteral(BUNDLED_MDB);
    options.jobs = int(state.range(0));
    options.today = QDate(2025, 6, 30);
    options.summaryOnly = summaryOnly;
    for (auto _ : state) {
        listcheck::Summary summary;
        QString error;
        if (!listcheck::checkList(c.file, QStringLiteral("/dev/null"), options, &summary, {}, nullptr, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        if (summary.rows != kCorpusRows) {
            state.SkipWithError("rows lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCorpusRows);
    state.SetBytesProcessed(state.iterations() * QFile(c.file).size());
}

void BM_CheckListAnnotated(benchmark::State &state) { runCheckList(state, false); }
void BM_CheckListSummary(benchmark::State &state) { runCheckList(state, true); }
BENCHMARK(BM_CheckListAnnotated)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckListSummary)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    region::clearLibmdbEnvironment();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
