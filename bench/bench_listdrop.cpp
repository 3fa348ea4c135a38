// A list dropped on the window, as the user sees it: how often the progress
// dialog changes while the list runs (any change, and changes of the check's
// own figures, rows and bar), the longest the dialog stays unchanged, and the
// longest the window's event loop is kept from running, beside the same
// window with nothing dropped. The list is checked against the national
// table (the bundled sfzq6.mdb) into a file of its own; the save question and
// the summary are answered at once. The list is the labelled corpus of
// tools/gencorpus.
//
//   build/bin/bench_listdrop                      (offscreen unless a platform is set)

#include "region/lookup/citytable.h"
#include "tools/gencorpus/corpus.h"
#include "tools/gencorpus/corpuscodes.h"
#include "window/form1.h"
#include "region/lookup/libmdbenvironment.h"
#include "window/listdrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> nationalCodes()
{
    return corpus::regionCodes(region::readCityTable(QStringLiteral(BUNDLED_MDB)));
}

// The labelled corpus the list check's benchmarks use, rows long, written
// once per size.
QString writeList(const QTemporaryDir &dir, qint64 rows)
{
    const QString path = dir.filePath(QStringLiteral("corpus-%1.csv").arg(rows));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    corpus::Generator generator(nationalCodes(), corpus::CorpusOptions{});
    std::string text = generator.header();
    for (qint64 i = 0; i < rows; ++i) {
        generator.appendRow(text);
        if (text.size() > (1u << 20)) {
            file.write(text.data(), qint64(text.size()));
            text.clear();
        }
    }
    file.write(text.data(), qint64(text.size()));
    return file.error() == QFileDevice::NoError ? path : QString();
}

void dropOn(QWidget *target, const QString &file)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

void BM_DropList(benchmark::State &state)
{
    static QTemporaryDir dir;
    const QString list = writeList(dir, state.range(0));
    if (list.isEmpty()) {
        state.SkipWithError("cannot write the list");
        return;
    }

    qint64 updates = 0;
    qint64 figureUpdates = 0;
    double shownSeconds = 0;
    qint64 maxUpdateGapNs = 0;
    qint64 maxStallNs = 0;
    for (auto _ : state) {
        Form1 form(QFileInfo(QStringLiteral(BUNDLED_MDB)).path());
        form.show();
        auto *drop = form.findChild<window::ListDrop *>();
        drop->setSaveQuestion([&](const QString &) { return dir.filePath(QStringLiteral("result.csv")); });
        drop->setSummary([](const listcheck::Summary &, const QString &) {});

        // A 1 ms timer on the window's thread: the gaps between its ticks are
        // how long the event loop was kept busy; at each tick the dialog is
        // read as the user would see it.
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 shownAt = -1;
        qint64 lastChange = 0;
        qint64 closedAt = 0;
        QString lastSeen;
        QString lastFigures;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            maxStallNs = std::max(maxStallNs, now - lastTick);
            lastTick = now;
            const auto *progress = form.findChild<QProgressDialog *>();
            if (!progress) {
                if (shownAt >= 0 && closedAt == 0)
                    closedAt = now;
                return;
            }
            if (shownAt < 0)
                shownAt = lastChange = now;
            const QString seen = progress->labelText() + QString::number(progress->value());
            if (seen != lastSeen) {
                ++updates;
                maxUpdateGapNs = std::max(maxUpdateGapNs, now - lastChange);
                lastChange = now;
                lastSeen = seen;
            }
            // The label's rows, without the running time, and the bar.
            const QString figures = progress->labelText().section(QStringLiteral("，"), 0, 0)
                                    + QString::number(progress->value());
            if (figures != lastFigures) {
                ++figureUpdates;
                lastFigures = figures;
            }
        });
        QEventLoop loop;
        QObject::connect(drop, &window::ListDrop::runEnded, &loop, &QEventLoop::quit);
        clock.start();
        tick.start();
        dropOn(&form, list);
        loop.exec();
        tick.stop();
        shownSeconds += double((closedAt ? closedAt : clock.nsecsElapsed()) - shownAt) / 1e9;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["dialog_updates_per_s"] = double(updates) / shownSeconds;
    state.counters["figure_updates_per_s"] = double(figureUpdates) / shownSeconds;
    state.counters["max_dialog_gap_ms"] = double(maxUpdateGapNs) / 1e6;
    state.counters["max_event_loop_stall_ms"] = double(maxStallNs) / 1e6;
}
BENCHMARK(BM_DropList)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same window and 1 ms timer for a second with nothing dropped: the
// stalls the machine causes by itself.
void BM_IdleWindow(benchmark::State &state)
{
    qint64 maxStallNs = 0;
    for (auto _ : state) {
        Form1 form;
        form.show();
        QElapsedTimer clock;
        qint64 lastTick = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            maxStallNs = std::max(maxStallNs, now - lastTick);
            lastTick = now;
        });
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        clock.start();
        tick.start();
        loop.exec();
    }
    state.counters["max_event_loop_stall_ms"] = double(maxStallNs) / 1e6;
}
BENCHMARK(BM_IdleWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    region::clearLibmdbEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
