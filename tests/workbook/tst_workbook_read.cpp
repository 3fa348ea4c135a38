// The workbook reader at the files a user meets: what a file is by its
// content, the cell kinds of openpyxl's workbooks, the choice of sheet, and
// hostile files, each an error that says what is wrong (and never a crash,
// a hang or runaway memory: the fuzzer and the limits see to the rest).

#include "tests/workbook/workbookfixtures.h"
#include "workbook/filekind.h"
#include "workbook/ownedrow.h"
#include "workbook/readlimits.h"
#include "workbook/workbookreader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>
#include <utility>
#include <vector>

using namespace workbooktest;
using workbook::FileKind;

class WorkbookReadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QMap<QString, SheetRows> m_sheets;

    QString fixture(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(makeFixtures(m_dir.path(), &error), qPrintable(error));
    }

    void fileKinds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("what");
        QTest::newRow("xlsx") << "kinds.xlsx" << int(FileKind::Xlsx) << "an Excel workbook (.xlsx)";
        QTest::newRow("xlsx named .csv") << "roster-named.csv" << int(FileKind::Xlsx) << "an Excel workbook (.xlsx)";
        QTest::newRow("csv with BOM") << "list.csv" << int(FileKind::Text) << "text";
        QTest::newRow("empty") << "empty.csv" << int(FileKind::Text) << "text";
        QTest::newRow("UTF-16 text") << "list-utf16.txt" << int(FileKind::Binary) << "UTF-16 text";
        QTest::newRow("zip") << "not-a-workbook.zip" << int(FileKind::OtherZip) << "a zip archive, not a workbook";
        QTest::newRow("truncated zip") << "truncated.xlsx" << int(FileKind::OtherZip)
                                       << "a damaged or truncated zip archive";
        QTest::newRow("ole") << "not-a-workbook.ole" << int(FileKind::OtherOle)
                             << "an OLE compound file (such as a Word .doc), not a workbook";
        QTest::newRow("random bytes") << "random.bin" << int(FileKind::Binary)
                                      << "a binary file (it holds NUL bytes), not a list";
    }

    void fileKinds()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, what);
        workbook::FileIdentity identity;
        QString error;
        QVERIFY2(workbook::identifyFile(fixture(file), &identity, &error), qPrintable(error));
        QCOMPARE(int(identity.kind), kind);
        QVERIFY2(QString::fromStdString(identity.what).startsWith(what), identity.what.c_str());
    }

    void textStarts_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("what");

        QByteArray rows;
        for (int i = 0; i < 20; ++i)
            rows += "张三,11010519491231002X,北京\r\n";
        const QByteArray zero(1, '\0');
        QTest::newRow("a list") << rows << int(FileKind::Text) << "text";
        // A NUL or two is a damaged field: the list check reports its row.
        QTest::newRow("a NUL byte in a field")
            << rows.left(100) + zero + rows.mid(100) << int(FileKind::Text) << "text";
        QTest::newRow("a few NUL bytes") << rows.left(50) + zero + rows.mid(50, 200) + zero + zero + rows.mid(250)
                                         << int(FileKind::Text) << "text";
        QByteArray sprinkled;
        for (qsizetype i = 0; i < rows.size(); i += 50)
            sprinkled += rows.mid(i, 50) + zero;
        QTest::newRow("NUL bytes in more than 1% of it")
            << sprinkled << int(FileKind::Binary) << "a binary file (it holds NUL bytes), not a list";
        QTest::newRow("control characters") << rows + QByteArray(20, '\x02') << int(FileKind::Binary)
                                            << "a binary file (it holds control characters), not a list";
        const QString text = QString::fromUtf8(rows);
        const QByteArray little(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QByteArray big = little;
        for (qsizetype i = 0; i + 1 < big.size(); i += 2)
            std::swap(big[i], big[i + 1]);
        QTest::newRow("UTF-16LE without a byte order mark")
            << little << int(FileKind::Binary) << "UTF-16 text without a byte order mark";
        QTest::newRow("UTF-16BE without a byte order mark")
            << big << int(FileKind::Binary) << "UTF-16 text without a byte order mark";
    }

    // Text is told from a binary file by its share of NUL and control bytes,
    // not by one of them.
    void textStarts()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, kind);
        QFETCH(QString, what);
        workbook::FileIdentity identity;
        QVERIFY(workbook::identifyStart(std::string_view(start.constData(), std::size_t(start.size())), &identity));
        QCOMPARE(int(identity.kind), kind);
        QVERIFY2(QString::fromStdString(identity.what).startsWith(what), identity.what.c_str());
    }

    void unreadableFile()
    {
        workbook::FileIdentity identity;
        QString error;
        QVERIFY(!workbook::identifyFile(fixture(QStringLiteral("no-such-file.xlsx")), &identity, &error));
        QVERIFY(!error.isEmpty());
        workbook::WorkbookReader reader;
        QVERIFY(!reader.open(fixture(QStringLiteral("no-such-file.xlsx"))));
        QVERIFY(reader.failed());
        QVERIFY(!reader.errorString().isEmpty());
    }

    void cellKinds_data()
    {
        addCellKindColumns();
        addCellKindRows(Openpyxl);
    }

    void cellKinds() { checkCellKind(m_dir.path(), &m_sheets); }

    // Rows are given with the numbers the spreadsheet shows; rows without
    // values are not given.
    void rowNumbers()
    {
        SheetRows rows;
        QString error;
        QVERIFY2(readSheet(fixture(QStringLiteral("kinds.xlsx")), {QStringLiteral("名单"), 0}, &rows, &error),
                 qPrintable(error));
        QCOMPARE(rows.keys(), kindsRowNumbers());
    }

    // Rows copied with OwnedRow outlive the reader's next call and the moves
    // of a growing vector (short texts live inside a std::string and move
    // with it).
    void rowsKeptPastNext()
    {
        workbook::WorkbookReader reader;
        QVERIFY(reader.open(fixture(QStringLiteral("kinds.xlsx")), {QStringLiteral("名单"), 0}));
        std::vector<workbook::OwnedRow> kept;
        while (const workbook::Row *row = reader.next())
            kept.emplace_back(*row);
        QVERIFY(!reader.failed());
        SheetRows rows;
        QString error;
        QVERIFY2(readSheet(fixture(QStringLiteral("kinds.xlsx")), {QStringLiteral("名单"), 0}, &rows, &error),
                 qPrintable(error));
        QCOMPARE(kept.size(), std::size_t(rows.size()));
        for (const workbook::OwnedRow &owned : kept) {
            const QList<ReadCell> expected = rows.value(owned.row().number);
            QCOMPARE(owned.row().cells.size(), std::size_t(expected.size()));
            for (std::size_t c = 0; c < owned.row().cells.size(); ++c) {
                const std::string_view text = owned.row().cells[c].text;
                QCOMPARE(QString::fromUtf8(text.data(), qsizetype(text.size())), expected.at(qsizetype(c)).text);
            }
        }
    }

    void sheetChoice_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("hasNumbers");
        QTest::addColumn<QString>("error");
        QTest::newRow("first visible with numbers") << "roster.xlsx"
                                                    << "" << 0 << 2 << true << "";
        QTest::newRow("by name") << "roster.xlsx"
                                 << "说明" << 0 << 0 << false << "";
        QTest::newRow("by number, hidden counts") << "roster.xlsx"
                                                  << "" << 2 << 1 << false << "";
        QTest::newRow("no numbers anywhere: first visible") << "kinds.xlsx"
                                                            << "" << 0 << 0 << false << "";
        QTest::newRow("unknown name")
            << "roster.xlsx"
            << "名册" << 0 << -1 << false
            << "no sheet named \"名册\" (the sheets are \"说明\", \"隐藏\", \"名单\", \"其他\")";
        QTest::newRow("number past the last") << "roster.xlsx"
                                              << "" << 5 << -1 << false << "no sheet number 5 (the workbook has 4)";
    }

    void sheetChoice()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(int, index);
        QFETCH(bool, hasNumbers);
        QFETCH(QString, error);
        workbook::WorkbookReader reader;
        const bool opened = reader.open(fixture(file), {name, number});
        QCOMPARE(reader.errorString(), error);
        QCOMPARE(opened, error.isEmpty());
        if (!opened)
            return;
        QCOMPARE(reader.sheetIndex(), index);
        QCOMPARE(reader.sheetHasNumbers(), hasNumbers);
        const workbook::Row *first = reader.next();
        QVERIFY(first);
        QCOMPARE(first->number, 1u);
    }

    // Each a clear error, at open or while reading, and then no more rows.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("zip bomb") << "bomb.xlsx"
                                  << "sheet \"名单\": xl/worksheets/sheet3.xml: unpacks to more than 200 times its "
                                     "packed size (refused as a zip bomb)";
        QTest::newRow("entity expansion") << "entities.xlsx"
                                          << "sheet \"名单\": line 2: a document type declaration, refused";
        QTest::newRow("shared string out of range")
            << "shared-string-range.xlsx"
            << "sheet \"名单\", cell B3: shared string 99 does not exist (the table holds 1)";
        QTest::newRow("cells out of order") << "cells-out-of-order.xlsx"
                                            << "sheet \"名单\", row 3: cell A3 out of order (it follows B3)";
        QTest::newRow("rows out of order") << "rows-out-of-order.xlsx"
                                           << "sheet \"名单\", row 4: out of order (it follows row 5)";
        QTest::newRow("a comment of 40 MiB") << "comment-40mib.xlsx"
                                             << "sheet \"名单\": line 1: one piece of markup (a comment, an attribute, "
                                                "a name) longer than 32 MiB, refused";
        QTest::newRow("nested 10,000 deep") << "deep.xlsx"
                                            << "sheet \"名单\": line 1: elements nested more than 256 deep";
        QTest::newRow("sheet pointing at the workbook part")
            << "sheet-is-workbook.xlsx"
            << "sheet \"名单\", the part xl/workbook.xml is no worksheet (its content type is "
               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml)";
        QTest::newRow("sheet pointing at the shared strings")
            << "sheet-is-sst.xlsx"
            << "sheet \"名单\", the part xl/sharedStrings.xml is no worksheet (its root is <sst>)";
        QTest::newRow("a chart sheet")
            << "sheet-is-chartsheet.xlsx"
            << "sheet \"名单\", the part xl/worksheets/sheet3.xml is no worksheet (its root is "
               "<chartsheet>)";
        QTest::newRow("NaN") << "not-a-number.xlsx"
                             << "sheet \"名单\", cell B3: \"NaN\" is not a number";
        QTest::newRow("infinity") << "infinity.xlsx"
                                  << "sheet \"名单\", cell A3: \"-inf\" is not a number";
        QTest::newRow("column past XFD") << "column-past-limit.xlsx"
                                         << "sheet \"名单\", row 3: cell XFE3 is past the last cell a sheet has";
        QTest::newRow("row past 1048576") << "row-past-limit.xlsx"
                                          << "sheet \"名单\", row 1048577: past the last row a sheet has";
        QTest::newRow("stored sheet changed after its checksum")
            << "checksum-stored.xlsx"
            << "sheet \"名单\": the workbook is damaged (checksum of xl/worksheets/sheet3.xml)";
        QTest::newRow("deflated sheet, wrong checksum")
            << "checksum-deflated.xlsx"
            << "sheet \"名单\": the workbook is damaged (checksum of xl/worksheets/sheet3.xml)";
        QTest::newRow("a part stored twice")
            << "duplicate-part.xlsx"
            << "a damaged zip archive (the part xl/WORKSHEETS/SHEET3.XML is stored twice)";
        QTest::newRow("sheet part missing") << "sheet-missing.xlsx"
                                            << "sheet \"名单\": the part xl/worksheets/sheet3.xml is missing";
        QTest::newRow("sheet XML cut short") << "sheet-cut.xlsx"
                                             << "sheet \"名单\": line 1: not well-formed XML";
        QTest::newRow("truncated zip") << "truncated.xlsx"
                                       << "a damaged or truncated zip archive";
        QTest::newRow("zip, not a workbook") << "not-a-workbook.zip"
                                             << "a zip archive, not a workbook";
        QTest::newRow("OLE, not a workbook") << "not-a-workbook.ole"
                                             << "an OLE compound file (such as a Word .doc), not a workbook";
        QTest::newRow("random binary") << "random.bin"
                                       << "a binary file (it holds NUL bytes), not a list";
    }

    void hostileFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        workbook::WorkbookReader reader;
        if (reader.open(fixture(file), {QStringLiteral("名单"), 0})) {
            int rows = 0;
            while (reader.next())
                QVERIFY(++rows < 100);
        }
        QVERIFY(reader.failed());
        QVERIFY2(reader.errorString().startsWith(error), qPrintable(reader.errorString()));
        QVERIFY(!reader.next());
    }

    // A long comment is read past (in linear time: the figure is in
    // bench_workbook), its rows all given.
    // The rows Excel shows: SpreadsheetML's own elements only, and one
    // branch of an AlternateContent.
    void rowsExcelShows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("a row in another namespace")
            << "foreign-row.xlsx" << QStringList({"ID", "110101199003071234", "SHOWN"});
        QTest::newRow("a Choice needing what is not read: the Fallback")
            << "alternate-fallback.xlsx" << QStringList({"ID", "110101199003071234", "FALLBACK"});
        QTest::newRow("a Choice needing SpreadsheetML alone: the Choice")
            << "alternate-choice.xlsx" << QStringList({"ID", "110101199003071234", "CHOICE"});
    }

    void rowsExcelShows()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, texts);
        workbook::WorkbookReader reader;
        QVERIFY2(reader.open(fixture(file), {QStringLiteral("名单"), 0}), qPrintable(reader.errorString()));
        QStringList got;
        while (const workbook::Row *row = reader.next())
            got << QString::fromUtf8(row->cells.at(0).text.data(),
                                     static_cast<qsizetype>(row->cells.at(0).text.size()));
        QVERIFY2(!reader.failed(), qPrintable(reader.errorString()));
        QCOMPARE(got, texts);
    }

    void longCommentRead()
    {
        workbook::WorkbookReader reader;
        QVERIFY2(reader.open(fixture(QStringLiteral("comment-20mib.xlsx")), {QStringLiteral("名单"), 0}),
                 qPrintable(reader.errorString()));
        QStringList texts;
        while (const workbook::Row *row = reader.next())
            texts << QString::fromUtf8(row->cells.at(0).text.data(),
                                       static_cast<qsizetype>(row->cells.at(0).text.size()));
        QVERIFY2(!reader.failed(), qPrintable(reader.errorString()));
        QCOMPARE(texts, QStringList({QStringLiteral("ID"), QStringLiteral("110101199003071234")}));
    }

    // The limits that guard memory and time, crossed on purpose with small
    // values: each stops the reading with its own message.
    void limits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("error");
        QTest::newRow("bytes unpacked in all") << "kinds.xlsx"
                                               << "maxUnpackedBytes"
                                               << "unpacks to";
        QTest::newRow("shared strings") << "shared-string-range.xlsx"
                                        << "maxSharedStrings"
                                        << "xl/sharedStrings.xml: more than 0 shared strings";
        QTest::newRow("shared-string text")
            << "shared-string-range.xlsx"
            << "maxSharedStringBytes"
            << "xl/sharedStrings.xml: the shared strings hold more than 0 bytes of text";
        QTest::newRow("cell formats") << "kinds.xlsx"
                                      << "maxCellFormats"
                                      << "xl/styles.xml: more than 0 cell formats";
        QTest::newRow("text of a cell") << "kinds.xlsx"
                                        << "maxCellBytes"
                                        << "sheet \"名单\", cell A1: the text is longer than 2 bytes";
        QTest::newRow("text of a row") << "kinds.xlsx"
                                       << "maxRowBytes"
                                       << "sheet \"名单\", row 1: holds more than 8 bytes of text";
        QTest::newRow("text of a sheet") << "kinds.xlsx"
                                         << "maxSheetTextBytes"
                                         << "sheet \"名单\", row 3: the sheet holds more than 32 bytes of text";
        QTest::newRow("cells of a sheet") << "kinds.xlsx"
                                          << "maxSheetCells"
                                          << "sheet \"名单\", row 1: the sheet holds more than 1 cells";
    }

    void limits()
    {
        QFETCH(QString, file);
        QFETCH(QString, limit);
        QFETCH(QString, error);
        workbook::ReadLimits limits;
        if (limit == QLatin1String("maxUnpackedBytes"))
            limits.maxUnpackedBytes = 2048;
        else if (limit == QLatin1String("maxSharedStrings"))
            limits.maxSharedStrings = 0;
        else if (limit == QLatin1String("maxSharedStringBytes"))
            limits.maxSharedStringBytes = 0;
        else if (limit == QLatin1String("maxCellFormats"))
            limits.maxCellFormats = 0;
        else if (limit == QLatin1String("maxCellBytes"))
            limits.maxCellBytes = 2;
        else if (limit == QLatin1String("maxRowBytes"))
            limits.maxRowBytes = 8;
        else if (limit == QLatin1String("maxSheetTextBytes"))
            limits.maxSheetTextBytes = 32;
        else if (limit == QLatin1String("maxSheetCells"))
            limits.maxSheetCells = 1;
        workbook::WorkbookReader reader(limits);
        if (reader.open(fixture(file), {QStringLiteral("名单"), 0})) {
            while (reader.next()) {}
        }
        QVERIFY(reader.failed());
        QVERIFY2(reader.errorString().contains(error), qPrintable(reader.errorString()));
    }
};

QTEST_GUILESS_MAIN(WorkbookReadTest)
#include "tst_workbook_read.moc"
