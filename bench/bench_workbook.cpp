// The workbook library's speed on a generated roster of 100,000 rows (name,
// identity number mostly as text and every tenth as a number, birth date,
// sex): reading the sheet (rows per second are the items_per_second) from a
// workbook laid out as Excel and LibreOffice write them (shared strings,
// written here by libxlsxwriter in its normal mode) and from the checked
// workbook's own layout (inline strings), and writing the checked workbook.

#include "bench/workbookroster.h"
#include "workbook/workbookreader.h"
#include "workbook/workbookwriter.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

struct Roster {
    QTemporaryDir dir;
    QString shared;  // shared strings, as spreadsheets write
    QString inlined; // inline strings, as the checked workbook is written
    std::vector<workbookbench::RosterRow> rows = workbookbench::makeRoster(kRows);

    Roster()
    {
        shared = dir.filePath(QStringLiteral("roster-shared.xlsx"));
        inlined = dir.filePath(QStringLiteral("roster-inline.xlsx"));
        if (!workbookbench::writeRoster(rows, QFile::encodeName(shared).constData()))
            std::fprintf(stderr, "cannot write the roster\n");
        workbook::WorkbookReader reader;
        workbook::WorkbookWriter writer;
        if (!reader.open(shared) || !writer.open(inlined, "名单")) {
            std::fprintf(stderr, "cannot copy the roster\n");
            return;
        }
        while (const workbook::Row *row = reader.next())
            writer.writeRow(row->cells, {}, false);
        writer.commit();
    }
};

Roster &roster()
{
    static Roster r;
    return r;
}

void readAll(benchmark::State &state, const QString &file)
{
    std::int64_t rows = 0;
    for (auto _ : state) {
        workbook::WorkbookReader reader;
        if (!reader.open(file)) {
            state.SkipWithError("cannot open the roster");
            return;
        }
        std::size_t cells = 0;
        while (const workbook::Row *row = reader.next()) {
            cells += row->cells.size();
            ++rows;
        }
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(rows);
}

void BM_ReadSharedStrings(benchmark::State &state) { readAll(state, roster().shared); }
BENCHMARK(BM_ReadSharedStrings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadInlineStrings(benchmark::State &state) { readAll(state, roster().inlined); }
BENCHMARK(BM_ReadInlineStrings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The checked workbook: the roster's four columns with two appended, every
// fifth row flagged, and the summary.
void BM_WriteChecked(benchmark::State &state)
{
    const Roster &r = roster();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("checked.xlsx"));
    std::vector<std::array<workbook::Cell, 4>> cells;
    for (const auto &row : r.rows) {
        std::array<workbook::Cell, 4> c;
        c[0] = {workbook::CellKind::Text, false, 0, row.name};
        c[1] = {workbook::CellKind::Text, false, 0, row.number};
        c[2] = {workbook::CellKind::Date, false, row.birthDate, {}};
        c[3] = {workbook::CellKind::Text, false, 0, row.sex};
        cells.push_back(c);
    }
    const std::array<std::string_view, 2> appended{"有效", "北京市东城区"};
    const std::array<workbook::SummaryCount, 2> summary{{{"行数", kRows}, {"有效", kRows}}};
    std::int64_t rows = 0;
    for (auto _ : state) {
        workbook::WorkbookWriter writer;
        writer.open(target, "名单");
        for (std::size_t i = 0; i < cells.size(); ++i)
            writer.writeRow(cells[i], appended, i % 5 == 0);
        writer.writeSummary(summary);
        if (!writer.commit()) {
            state.SkipWithError("cannot write the checked workbook");
            return;
        }
        rows += kRows;
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_WriteChecked)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
