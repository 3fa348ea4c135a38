// The .xls reader's side of the helper process: every way quvexa-xls-rows
// can fail (a signal, an error exit, a frame cut short, garbage, a frame
// too long, its CPU limit) gives the reader's message, with no crash, no
// process and no zombie left behind. The helper is fakexlsrows.cpp, put in
// place through QUVEXA_XLS_ROWS.

#include "workbook/filekind.h"
#include "workbook/workbookreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>

#include <cerrno>

namespace {

// True when this process has no child left, running or a zombie.
bool noChildLeft()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

class WorkbookXlsHelperTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_xls;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Only the OLE signature matters: the fake helper reads no file.
        m_xls = QDir(m_dir.path()).filePath(QStringLiteral("list.xls"));
        QFile file(m_xls);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        bytes.append(504, '\0');
        file.write(bytes);
        file.close();
        qputenv("QUVEXA_XLS_ROWS", FAKE_XLS_ROWS);
    }

    void cleanupTestCase()
    {
        qunsetenv("QUVEXA_XLS_ROWS");
        qunsetenv("FAKE_XLS_ROWS_MODE");
    }

    void helperFailures_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("rows"); // rows given before the failure
        QTest::addColumn<QString>("message");
        const QString damaged = QStringLiteral("the .xls file could not be read (%1): it may be damaged; "
                                               "open it in a spreadsheet and save it again");
        QTest::newRow("signal at start") << QByteArray("signal-at-start") << 0
                                         << damaged.arg("the reader stopped on signal 11 (SIGSEGV)");
        QTest::newRow("signal mid-sheet")
            << QByteArray("signal-mid-sheet") << 3 << damaged.arg("the reader stopped on signal 11 (SIGSEGV)");
        QTest::newRow("exit status") << QByteArray("exit-at-start") << 0
                                     << damaged.arg("the reader exited with status 3");
        QTest::newRow("frame cut short") << QByteArray("truncated") << 0
                                         << damaged.arg("the reader's answer ended early");
        QTest::newRow("garbage") << QByteArray("garbage") << 0
                                 << damaged.arg("the reader sent a malformed answer: a frame of type 255 before "
                                                "the sheet names");
        QTest::newRow("error without a message")
            << QByteArray("empty-error") << 0
            << damaged.arg("the reader sent a malformed answer: a frame of type 88 before the sheet names");
        QTest::newRow("frame too long") << QByteArray("oversized") << 0
                                        << damaged.arg("the reader sent a malformed answer: a frame of "
                                                       "1073741824 bytes");
        QTest::newRow("rows out of order")
            << QByteArray("rows-out-of-order") << 1
            << damaged.arg("the reader sent a malformed answer: row 1 after row 2 of 65536");
        QTest::newRow("CPU limit") << QByteArray("cpu") << 0
                                   << damaged.arg("the reader stopped on signal 24 (SIGXCPU)");
    }

    void helperFailures()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, rows);
        QFETCH(QString, message);
        qputenv("FAKE_XLS_ROWS_MODE", mode);
        {
            workbook::WorkbookReader reader;
            int given = 0;
            // By number: the automatic choice would read the first rows
            // before open() returns.
            if (reader.open(m_xls, {QString(), 1})) {
                while (reader.next())
                    ++given;
            }
            QVERIFY(reader.failed());
            QCOMPARE(reader.errorString(), message);
            QCOMPARE(given, rows);
            QVERIFY(reader.sheets().size() <= 1);
        }
        QVERIFY(noChildLeft());
    }

    // A reader dropped in the middle of a sheet kills and reaps its helper.
    void readerDroppedMidSheet()
    {
        qputenv("FAKE_XLS_ROWS_MODE", "many-rows");
        {
            workbook::WorkbookReader reader;
            QVERIFY2(reader.open(m_xls), qPrintable(reader.errorString()));
            for (std::uint32_t number = 1; number <= 300; ++number) {
                const workbook::Row *row = reader.next();
                QVERIFY(row);
                QCOMPARE(row->number, number);
                QCOMPARE(row->cells.size(), std::size_t(2));
                QCOMPARE(row->cells[0].text, std::string_view("name"));
                QCOMPARE(row->cells[1].number, double(number));
            }
            QCOMPARE(reader.progressTotal(), std::uint64_t(65536));
        }
        QVERIFY(noChildLeft());
        // Read to the end, the same helper gives all its rows and ends.
        workbook::WorkbookReader reader;
        QVERIFY(reader.open(m_xls));
        std::uint32_t count = 0;
        while (reader.next())
            ++count;
        QVERIFY2(!reader.failed(), qPrintable(reader.errorString()));
        QCOMPARE(count, std::uint32_t(65536));
    }

    void helperMissing()
    {
        qputenv("QUVEXA_XLS_ROWS", QDir(m_dir.path()).filePath(QStringLiteral("no-such-helper")).toLocal8Bit());
        workbook::WorkbookReader reader;
        QVERIFY(!reader.open(m_xls));
        QVERIFY2(reader.errorString().startsWith(QStringLiteral("the .xls reader cannot be started (")),
                 qPrintable(reader.errorString()));
        QVERIFY(reader.errorString().endsWith(QStringLiteral("no-such-helper: No such file or directory)")));
        qputenv("QUVEXA_XLS_ROWS", FAKE_XLS_ROWS);
        QVERIFY(noChildLeft());
    }
};

QTEST_GUILESS_MAIN(WorkbookXlsHelperTest)
#include "tst_workbook_xlshelper.moc"
