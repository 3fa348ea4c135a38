// The list check's speed: the deep check of one number, the region table,
// and whole runs of checkList over the generated corpus of 1,000,000 rows
// with the bundled national table, annotated (to /dev/null) and --summary,
// on one and two worker threads. Rows per second are the items_per_second.
// BM_RowChecks runs the corpus with its own 性别 and 出生日期 columns and
// some persons listed twice, annotated on two threads, with the duplicates
// (1), the cross-check (2), both (3) or neither (0): what each costs.
// BM_CheckChunk is the chunk checker alone on one thread, the corpus in
// chunks as a worker gets them, annotated (0) or counted only (1): the row
// loop and the appended columns without the threads, the collector or the
// output around them.
// BM_DuplicateTable is the lookups alone over 4,000,000 distinct numbers:
// the collector's loop in input order, the table grown from small parts (0)
// or sized at the start from the run's estimate (1), and the workers'
// counting in chunks of 20,000 rows sorted by part (2).
// BM_ChunkCheck is the chunk checker alone on one thread over the corpus in
// memory, in chunks of 1 MiB: annotated (1) or counts only (0), with the
// eight-byte field scan (+2), or the corpus with its own columns, annotated
// and cross-checked (4). BM_Layout is the layout found from the first 64 KiB
// of the corpus (0) or of the corpus with its own columns (1).

#include "identity/deepcheck.h"
#include "listcheck/cellcheck.h"
#include "listcheck/check/chunkchecker.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/listlayout.h"
#include "listcheck/input/nonasciiscan.h"
#include "listcheck/listcheck.h"
#include "quvexa/quvexa.h"
#include "region/lookup/citytable.h"
#include "region/lookup/libmdbenvironment.h"
#include "region/table/regiontable.h"
#include "tools/gencorpus/corpus.h"
#include "tools/gencorpus/corpuscodes.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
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

// The corpus with the row's own sex and birth date (from the number; one row
// in 50 with the other sex) and every 20th row repeating an earlier number.
struct ColumnsCorpus {
    QTemporaryDir dir;
    QString file;

    ColumnsCorpus()
    {
        corpus::Generator generator(nationalCodes(), corpus::CorpusOptions{});
        std::string text = "label,身份证号码,性别,出生日期\n";
        std::string row;
        std::vector<std::string> earlier;
        for (std::int64_t i = 0; i < kCorpusRows; ++i) {
            row.clear();
            generator.appendRow(row);
            const std::size_t comma = row.find(',');
            const std::string label = row.substr(0, comma);
            std::string number = row.substr(comma + 1, row.find('\n') - comma - 1);
            if (i % 20 == 19 && !earlier.empty())
                number = earlier[static_cast<std::size_t>(i) % earlier.size()];
            else if (earlier.size() < 4096)
                earlier.push_back(number);
            std::string sex, birth;
            if (number.size() == 18) {
                const bool male = ((number[16] - '0') & 1) != 0;
                sex = (male != (i % 50 == 0)) ? "男" : "女";
                birth = number.substr(6, 4) + "-" + number.substr(10, 2) + "-" + number.substr(12, 2);
            }
            text += label + "," + number + "," + sex + "," + birth + "\n";
        }
        file = dir.filePath(QStringLiteral("columns.csv"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()))
            std::fprintf(stderr, "cannot write the corpus\n");
    }
};

ColumnsCorpus &columnsFile()
{
    static ColumnsCorpus c;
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

// The engine's check of one text as the library gives it: the deep check
// and the document, the region names, birth date, sex, age and notes.
void BM_CellCheck(benchmark::State &state)
{
    QString error;
    const std::unique_ptr<listcheck::CellChecker> checker =
        listcheck::CellChecker::open(QStringLiteral(BUNDLED_MDB), &error);
    const std::vector<std::string> &numbers = corpusFile().numbers;
    listcheck::CheckedCell cell;
    std::size_t i = 0;
    for (auto _ : state) {
        checker->check(numbers[i], 20250630, 20250630, &cell);
        benchmark::DoNotOptimize(cell);
        if (++i == numbers.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellCheck);

// The C library's single check on the same numbers: the engine's check
// above, across the C interface into a quvexa_result.
void BM_CapiCheck(benchmark::State &state)
{
    quvexa_checker *checker = quvexa_open(BUNDLED_MDB, nullptr);
    quvexa_check_options options;
    quvexa_check_options_init(&options);
    options.today = 20250630;
    const std::vector<std::string> &numbers = corpusFile().numbers;
    quvexa_result result;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &n = numbers[i];
        quvexa_check(checker, n.data(), n.size(), &options, &result, nullptr);
        benchmark::DoNotOptimize(result);
        if (++i == numbers.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    quvexa_close(checker);
}
BENCHMARK(BM_CapiCheck);

// The C library's cheap check (verdict, type, number), as a filter or an
// index asks it.
void BM_CapiVerdict(benchmark::State &state)
{
    quvexa_checker *checker = quvexa_open(BUNDLED_MDB, nullptr);
    const std::vector<std::string> &numbers = corpusFile().numbers;
    quvexa_verdict verdict;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string &n = numbers[i];
        quvexa_check_verdict(checker, n.data(), n.size(), 20250630, &verdict, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(verdict);
        if (++i == numbers.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    quvexa_close(checker);
}
BENCHMARK(BM_CapiVerdict);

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
        benchmark::DoNotOptimize(table.find(identity::core::cityKey(code)));
        benchmark::DoNotOptimize(table.find(identity::core::provinceKey(code)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegionTableFind);

// Checks file with options to /dev/null once a benchmark iteration; false
// (the benchmark skipped) when a run fails or loses rows.
bool checkEveryIteration(benchmark::State &state, const QString &file, const listcheck::RunOptions &options,
                         listcheck::Summary *summary)
{
    for (auto _ : state) {
        QString error;
        if (!listcheck::checkList(file, QStringLiteral("/dev/null"), options, summary, {}, nullptr, &error)) {
            state.SkipWithError(qPrintable(error));
            return false;
        }
        if (summary->rows != kCorpusRows) {
            state.SkipWithError("rows lost");
            return false;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCorpusRows);
    state.SetBytesProcessed(state.iterations() * QFile(file).size());
    return true;
}

void runCheckList(benchmark::State &state, bool summaryOnly)
{
    listcheck::RunOptions options;
    options.dbFile = QStringLiteral(BUNDLED_MDB);
    options.jobs = int(state.range(0));
    options.today = QDate(2025, 6, 30);
    options.summaryOnly = summaryOnly;
    listcheck::Summary summary;
    checkEveryIteration(state, corpusFile().file, options, &summary);
}

void BM_RowChecks(benchmark::State &state)
{
    const ColumnsCorpus &c = columnsFile();
    listcheck::RunOptions options;
    options.dbFile = QStringLiteral(BUNDLED_MDB);
    options.jobs = 2;
    options.today = QDate(2025, 6, 30);
    options.duplicates = (state.range(0) & 1) != 0;
    options.crossCheck = (state.range(0) & 2) != 0;
    listcheck::Summary summary;
    if (!checkEveryIteration(state, c.file, options, &summary))
        return;
    state.counters["duplicate_rows"] = static_cast<double>(summary.duplicateRows);
    state.counters["mismatches"] = static_cast<double>(summary.crossMismatches);
}
BENCHMARK(BM_RowChecks)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuplicateTable(benchmark::State &state)
{
    constexpr std::size_t kKeys = 4000000;
    constexpr std::size_t kAhead = 16; // as the collector prefetches
    std::vector<std::uint64_t> keys(kKeys);
    for (std::size_t i = 0; i < kKeys; ++i)
        keys[i] = (i * 2654435761ull) % 100000000000000000ull + 1;
    std::uint64_t repeats = 0;
    for (auto _ : state) {
        listcheck::DuplicateTable table(state.range(0) ? kKeys : 0);
        if (state.range(0) == 2) {
            constexpr std::size_t kChunkRows = 20000;
            std::vector<std::uint64_t> scratch;
            for (std::size_t i = 0; i < kKeys; i += kChunkRows)
                repeats += static_cast<std::uint64_t>(
                    table.countShared(std::span(keys).subspan(i, std::min(kChunkRows, kKeys - i)), scratch).repeats);
            continue;
        }
        for (std::size_t i = 0; i < kKeys; ++i) {
            if (i + kAhead < kKeys)
                table.prefetch(keys[i + kAhead]);
            repeats += table.see(keys[i], i + 2).firstRow != 0;
        }
    }
    benchmark::DoNotOptimize(repeats);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kKeys));
}
BENCHMARK(BM_DuplicateTable)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_ChunkCheck(benchmark::State &state)
{
    const bool columns = (state.range(0) & 4) != 0;
    const QByteArray text = readAll(columns ? columnsFile().file : corpusFile().file);
    QString error;
    const std::unique_ptr<listcheck::RegionNames> regions =
        listcheck::RegionNames::open(QStringLiteral(BUNDLED_MDB), &error);
    if (!regions || text.isEmpty()) {
        state.SkipWithError("no corpus or region table");
        return;
    }
    regions->prepareColumns(',');
    listcheck::CheckContext cx;
    cx.layout.delimiter = ',';
    cx.layout.column = 1;
    cx.layout.columns = columns ? 4 : 2;
    cx.layout.lineEnd = "\n";
    cx.today = 20250630;
    cx.regions = regions.get();
    cx.write = (state.range(0) & 1) != 0 || columns;
    cx.scalarScan = (state.range(0) & 2) != 0;
    if (columns) {
        cx.sexColumn = 2;
        cx.birthColumn = 3;
        cx.ageOn = 20250630;
    }
    // Chunks of about 1 MiB of whole rows, after the header.
    std::vector<std::string_view> chunks;
    const std::string_view all(text.constData(), static_cast<std::size_t>(text.size()));
    for (std::size_t at = all.find('\n') + 1; at < all.size();) {
        const std::size_t nl = all.find('\n', std::min(all.size() - 1, at + (1 << 20)));
        const std::size_t end = nl == std::string_view::npos ? all.size() : nl + 1;
        chunks.push_back(all.substr(at, end - at));
        at = end;
    }
    listcheck::ChunkResult result;
    std::string scratch;
    qint64 rows = 0;
    for (auto _ : state) {
        for (std::string_view chunk : chunks) {
            result.reset();
            listcheck::checkChunk(chunk.data(), chunk.size(), cx, &result, scratch);
            rows += result.rows;
            benchmark::DoNotOptimize(result.out.data());
        }
    }
    if (rows != state.iterations() * kCorpusRows)
        state.SkipWithError("rows lost");
    state.SetItemsProcessed(rows);
    state.SetBytesProcessed(state.iterations() * (text.size() - static_cast<qint64>(all.find('\n')) - 1));
}
BENCHMARK(BM_ChunkCheck)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State &state)
{
    const QByteArray sample = readAll(state.range(0) ? columnsFile().file : corpusFile().file).left(64 << 10);
    const QByteArray rows = sample.left(sample.lastIndexOf('\n') + 1);
    for (auto _ : state) {
        listcheck::ListLayout layout;
        listcheck::LayoutFindings findings;
        QString error;
        if (!listcheck::detectLayout(rows, {}, &layout, &findings, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(layout.column);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Layout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The layout of a roster: title and unit rows above a header of names the
// detection knows, against the corpus's plain header (BM_Layout/0).
void BM_RosterLayout(benchmark::State &state)
{
    const QByteArray corpus = readAll(corpusFile().file).left(64 << 10);
    const QByteArray body = corpus.mid(corpus.indexOf('\n') + 1);
    const QByteArray sample = "2026年职工花名册\n单位：某局,\n序号,身份证号\n"
        + body.left(body.lastIndexOf('\n') + 1).replace("valid,", "1,").replace("bad-check,", "2,");
    for (auto _ : state) {
        listcheck::ListLayout layout;
        listcheck::LayoutFindings findings;
        QString error;
        if (!listcheck::detectLayout(sample, {}, &layout, &findings, &error) || layout.titleRows != 2) {
            state.SkipWithError("the roster's header was not found");
            return;
        }
        benchmark::DoNotOptimize(layout.column);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RosterLayout)->Unit(benchmark::kMicrosecond);

// The scan for a list's first non-ASCII byte, over 64 MB of ASCII: the
// price of a list whose first 64 KB say nothing of its encoding.
void BM_FindNonAscii(benchmark::State &state)
{
    const std::string ascii(std::size_t(64) << 20, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(listcheck::findNonAscii(ascii.data(), ascii.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ascii.size()));
}
BENCHMARK(BM_FindNonAscii)->Unit(benchmark::kMillisecond);

// The same through the file (in the page cache), as a run reads it: 64 MB
// of ASCII rows, then one GB 18030 name.
void BM_FirstNonAsciiText(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the list");
        return;
    }
    const QByteArray rows = QByteArray("Zhang San,11010519491231002X\n").repeated(1 << 16);
    qint64 size = 0;
    while (size < (qint64(64) << 20))
        size += file.write(rows);
    file.write("\xD5\xC5\xC8\xFD,11010519491231002X\n");
    file.close();
    for (auto _ : state) {
        bool atEnd = false;
        const QByteArray text = listcheck::firstNonAsciiText(path, 0, 64 * 1024, &atEnd);
        if (text.isEmpty()) {
            state.SkipWithError("the name was not found");
            return;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_FirstNonAsciiText)->Unit(benchmark::kMillisecond);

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
