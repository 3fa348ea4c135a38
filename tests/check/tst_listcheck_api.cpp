// checkList as the window calls it: progress on the calling thread, cancel
// leaves nothing behind, and the counts come in the fixed order; counting
// only, the workers share the duplicate table and count as the collector.

#include "listcheck/listcheck.h"
#include "listcheck/summarycounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The three slots share the list file that initTestCase writes once into m_dir, and the options
// set there, so initTestCase must run first.
class TestListCheckApi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void progressAndCounts();
    void countsOnlyOnEveryWorker();
    void cancelWritesNothing();

private:
    QTemporaryDir m_dir;
    QString m_input;
    listcheck::RunOptions m_options;
    // Even, so the two number forms written alternately each fill exactly kRows / 2 rows.
    static constexpr int kRows = 400000;
};

void TestListCheckApi::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Several megabytes: many chunks, so progress and cancel come mid-run.
    QByteArray text = "身份证号码\n";
    // Even i writes the 15-digit form and odd i the 18-character form of one number, so all 400000
    // rows are one person: 399999 repeats of that person.
    for (int i = 0; i < kRows; ++i)
        text += i % 2 ? "11010519491231002X\n" : "110105491231002\n";
    m_input = m_dir.filePath(QStringLiteral("list.csv"));
    QFile f(m_input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(text), text.size());
    m_options.dbFile = QStringLiteral(BUNDLED_MDB);
    // Two jobs, so the work is split between more than one worker and they share the duplicate
    // table.
    m_options.jobs = 2;
    m_options.language = identity::Language::English;
}

void TestListCheckApi::progressAndCounts()
{
    const QString output = m_dir.filePath(QStringLiteral("out.csv"));
    QList<listcheck::Progress> seen;
    QThread *const caller = QThread::currentThread();
    bool onCaller = true;
    listcheck::Summary summary;
    QString error;
    const bool ok = listcheck::checkList(
        m_input, output, m_options, &summary,
        [&](const listcheck::Progress &p) {
            // Once a report arrives on another thread, onCaller stays false for the rest of the
            // run.
            onCaller = onCaller && QThread::currentThread() == caller;
            seen.append(p);
        },
        nullptr, &error);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(onCaller);
    QVERIFY(!seen.isEmpty());
    // The last report is the whole input.
    QCOMPARE(seen.last().rows, qint64(kRows));
    QCOMPARE(seen.last().bytesDone, QFileInfo(m_input).size());
    QCOMPARE(seen.last().bytesTotal, QFileInfo(m_input).size());
    QCOMPARE(summary.rows, qint64(kRows));
    // verdictCounts lists every verdict in a fixed order, with zeros included, so a position like
    // 10 always means the same verdict.
    QCOMPARE(listcheck::verdictCounts(summary, m_options.language).size(), 14);
    QCOMPARE(listcheck::verdictCounts(summary, m_options.language).at(0),
             qMakePair(QStringLiteral("valid"), qint64(kRows / 2)));
    QCOMPARE(listcheck::verdictCounts(summary, m_options.language).at(1),
             qMakePair(QStringLiteral("valid-upgraded"), qint64(kRows / 2)));
    QCOMPARE(listcheck::verdictCounts(summary, m_options.language).at(10),
             qMakePair(QStringLiteral("spreadsheet-damaged"), qint64(0)));
    QVERIFY(summary.problems.isEmpty());
    // The output keeps each input row and adds the check columns, so it must be larger than the
    // input.
    QVERIFY(QFileInfo(output).size() > QFileInfo(m_input).size());
}

void TestListCheckApi::countsOnlyOnEveryWorker()
{
    // Every row is one person: both workers look up the same part of the
    // table all the time.
    listcheck::RunOptions options = m_options;
    listcheck::Summary written, counted;
    QString error;
    QVERIFY2(listcheck::checkList(m_input, m_dir.filePath(QStringLiteral("dup.csv")), options, &written, {}, nullptr,
                                  &error),
             qPrintable(error));
    options.summaryOnly = true;
    // With summaryOnly an empty output path is accepted; the counts must still equal those of the
    // run that wrote a file.
    QVERIFY2(listcheck::checkList(m_input, QString(), options, &counted, {}, nullptr, &error), qPrintable(error));
    // The first row is the first occurrence; each of the other kRows - 1 rows repeats that one
    // person.
    QCOMPARE(written.duplicateRows, qint64(kRows - 1));
    QCOMPARE(written.repeatedPersons, qint64(1));
    QCOMPARE(counted.duplicateRows, written.duplicateRows);
    QCOMPARE(counted.repeatedPersons, written.repeatedPersons);
    QCOMPARE(counted.counts, written.counts);
}

void TestListCheckApi::cancelWritesNothing()
{
    QTemporaryDir target;
    const QString output = target.filePath(QStringLiteral("out.csv"));
    std::atomic_bool cancel = false;
    listcheck::Summary summary;
    QString error;
    const bool ok = listcheck::checkList(
        m_input, output, m_options, &summary, [&](const listcheck::Progress &) { cancel = true; }, &cancel, &error);
    QVERIFY(!ok);
    QCOMPARE(error, QStringLiteral("cancelled"));
    QVERIFY(summary.rows < kRows);
    // No output and no temporary file.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestListCheckApi)
#include "tst_listcheck_api.moc"
