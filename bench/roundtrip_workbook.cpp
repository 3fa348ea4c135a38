// A workbook read and, with an output name, written back checked, as the
// list engine will (reading and checking on one thread, writing on another):
// for measuring by hand (/usr/bin/time -v for memory,
// against soffice for speed) and for looking at what the reader gives.
//   roundtrip_workbook IN [OUT.xlsx] [--sheet NAME|N] [--dump]
//   roundtrip_workbook --make-roster ROWS OUT.xlsx    (the benchmark's roster)
// Each row's number column (the first cell shaped like an identity number)
// gets the deep check's verdict (without the region table) appended; rows
// whose verdict is not valid are flagged. Prints rows and seconds.

#include "bench/workbookroster.h"
#include "identity/deepcheck.h"
#include "identity/words.h"
#include "workbook/identityshape.h"
#include "workbook/ownedrow.h"
#include "workbook/workbookreader.h"
#include "workbook/workbookwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--make-roster")) {
        const auto roster = workbookbench::makeRoster(args[1].toInt());
        return workbookbench::writeRoster(roster, QFile::encodeName(args[2]).constData()) ? 0 : 1;
    }
    const bool dump = args.removeAll(QStringLiteral("--dump")) > 0;
    workbook::SheetChoice sheet;
    if (const qsizetype at = args.indexOf(QStringLiteral("--sheet")); at >= 0 && at + 1 < args.size()) {
        bool number = false;
        sheet.number = args[at + 1].toInt(&number);
        if (!number)
            sheet.name = args[at + 1];
        args.remove(at, 2);
    }
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: roundtrip_workbook IN [OUT.xlsx] [--sheet NAME|N] [--dump]\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    workbook::WorkbookReader reader;
    if (!reader.open(args[0], sheet)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[0]), qPrintable(reader.errorString()));
        return 1;
    }
    workbook::WorkbookWriter writer;
    const bool write = args.size() == 2;
    if (write && !writer.open(args[1], reader.sheets()[static_cast<std::size_t>(reader.sheetIndex())].name)) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return 1;
    }
    std::array<std::int64_t, identity::kVerdictCount> counts{};
    std::int64_t rows = 0;

    // As the list engine will run it on two cores: the reading and the check
    // on one thread, the writing on the other, handing over batches of rows.
    struct Checked {
        workbook::OwnedRow row;
        std::string_view verdict;
        bool flagged = false;
    };
    using Batch = std::vector<Checked>;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch> queue;
    bool finished = false;
    bool stop = false;

    std::thread producer([&] {
        Batch batch;
        std::string digits;
        const auto hand = [&](bool last) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queue.size() < 4 || stop; });
            queue.push_back(std::move(batch));
            batch = {};
            finished = last;
            changed.notify_all();
        };
        while (const workbook::Row *row = reader.next()) {
            ++rows;
            if (dump) {
                std::printf("%u:", row->number);
                for (const workbook::Cell &c : row->cells)
                    std::printf(" [%d%s %.*s]", static_cast<int>(c.kind), c.formula ? "f" : "",
                                static_cast<int>(c.text.size()), c.text.data());
                std::printf("\n");
            }
            if (!write)
                continue;
            Checked &owned = batch.emplace_back();
            owned.row.assign(*row);
            for (const workbook::Cell &c : owned.row.row().cells) {
                if (!workbook::identityLike(c))
                    continue;
                std::string_view text = c.text;
                if (c.kind == workbook::CellKind::Number) {
                    digits = workbook::survivingDigits(c.number);
                    text = digits;
                }
                const identity::DeepResult r = identity::deepCheck(text, 20250630, nullptr);
                ++counts[static_cast<std::size_t>(r.verdict)];
                owned.verdict = identity::verdictWord(r.verdict, identity::Language::Chinese);
                owned.flagged = identity::needsAttention(identity::outcomeOf(r.verdict));
                break;
            }
            if (batch.size() == 1024)
                hand(false);
        }
        hand(true);
    });

    bool writeFailed = false;
    for (bool last = false; !last;) {
        Batch batch;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !queue.empty(); });
            batch = std::move(queue.front());
            queue.pop_front();
            last = finished && queue.empty();
            changed.notify_all();
        }
        for (const Checked &row : batch) {
            const std::array<std::string_view, 1> appended{row.verdict};
            if (!writeFailed && !writer.writeRow(row.row.row().cells, appended, row.flagged)) {
                std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
                writeFailed = true;
            }
        }
        if (writeFailed) {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
    }
    producer.join();
    if (writeFailed)
        return 1;
    if (reader.failed()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[0]), qPrintable(reader.errorString()));
        return 1;
    }
    if (write) {
        std::vector<workbook::SummaryCount> summary;
        summary.push_back({"行数", rows});
        for (int v = 0; v < identity::kVerdictCount; ++v)
            summary.push_back({identity::verdictWord(static_cast<identity::Verdict>(v), identity::Language::Chinese),
                               counts[static_cast<std::size_t>(v)]});
        if (!writer.writeSummary(summary) || !writer.commit()) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
            return 1;
        }
    }
    std::fprintf(stderr, "%lld rows in %.3f s\n", static_cast<long long>(rows),
                 static_cast<double>(timer.nsecsElapsed()) / 1e9);
    return 0;
}
