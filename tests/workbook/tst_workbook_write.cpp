// The checked workbook as openpyxl reads it back: the input's values with
// their types (kinds.xlsx read and written row by row, as the list engine
// will), identity numbers kept as text, the frozen header with its filter,
// the fill of flagged rows and the "汇总" counts; rows placed at the sheet
// rows given, and the columns' widths. A failed or cancelled
// write leaves nothing beside the target.

#include "tests/workbook/workbookfixtures.h"
#include "workbook/workbookreader.h"
#include "workbook/workbookwriter.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <string>

#include <sys/stat.h>

using namespace workbooktest;

namespace {

// The fill colour read back for flagged rows, written as ARGB text. Unflagged cells read back with
// an empty fill.
const QString kFill = QStringLiteral("FFFFC7CE");

// Hidden files are included, so a dot-named temporary file beside the target would also be listed.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// initTestCase writes both workbooks and reads each back through read_back.py's JSON once. The
// later test functions only look up the stored JSON; a few write workbooks of their own in fresh
// temporary directories.
class WorkbookWriteTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QJsonArray m_sheets;  // read_back.py's view of the written workbook
    QJsonObject m_placed; // of placed.xlsx's checked sheet (placedRows)

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Returns an empty object when either the sheet or the cell is missing, because QJsonArray::at
    // and QJsonObject::value give Undefined then.
    QJsonObject cell(int sheet, const QString &reference) const
    {
        return m_sheets.at(sheet).toObject().value(QStringLiteral("cells")).toObject().value(reference).toObject();
    }

private slots:
    // kinds.xlsx's sheet "名单" read and written with its input row number
    // appended; rows 6 and 12 flagged. Output rows follow one another: input
    // rows 15-20 (after two rows without values) become rows 13-18.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(makeFixtures(m_dir.path(), &error), qPrintable(error));

        workbook::WorkbookReader reader;
        // Opens the input's sheet "名单" by name instead of by the automatic choice.
        QVERIFY2(reader.open(path(QStringLiteral("kinds.xlsx")), {QStringLiteral("名单"), 0}),
                 qPrintable(reader.errorString()));
        workbook::WorkbookWriter writer;
        // An older result is replaced.
        QFile old(path(QStringLiteral("checked.xlsx")));
        // A file already stands at the target, so commit must replace it.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY2(writer.open(path(QStringLiteral("checked.xlsx")), "名单"), qPrintable(writer.errorString()));
        while (const workbook::Row *row = reader.next()) {
            // Row 1 is the header and gets the appended column's title. Every other row gets its
            // input row number as text, which is why D12 reads "12".
            const std::string number = row->number == 1 ? std::string("输入行") : std::to_string(row->number);
            const std::array<std::string_view, 1> appended{number};
            // Flagging input rows 6 and 12 fills every written cell of those rows, including B12,
            // which is empty.
            QVERIFY2(writer.writeRow(row->cells, appended, row->number == 6 || row->number == 12),
                     qPrintable(writer.errorString()));
        }
        QVERIFY(!reader.failed());
        // The three counts become rows 1–3 of the "汇总" sheet, with the label in A and the count in
        // B.
        const std::array<workbook::SummaryCount, 3> counts{{{"行数", 17}, {"有效", 5}, {"被表格软件改为数字", 1}}};
        QVERIFY(writer.writeSummary(counts));
        QVERIFY2(writer.commit(), qPrintable(writer.errorString()));
        // Input rows 1–12 and 15–20 have values, so 12 + 6 = 18 rows are written.
        QCOMPARE(writer.rowsWritten(), 18u);
        // The temporary file from writing, named after the target with a leading dot, is gone
        // after commit.
        QVERIFY(!filesIn(m_dir.path()).join(QLatin1Char(' ')).contains(QLatin1String(".checked.xlsx")));

        QByteArray json;
        QVERIFY2(run(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                     {QStringLiteral(WORKBOOK_FIXTURES "/read_back.py"), path(QStringLiteral("checked.xlsx"))}, &json,
                     &error),
                 qPrintable(error));
        m_sheets = QJsonDocument::fromJson(json).array();
        // Sheet 0 is the checked "名单" and sheet 1 is "汇总".
        QCOMPARE(m_sheets.size(), 2);

        // Rows at the sheet rows given: a title, row 2 passed over, the
        // header on row 3, a row with cells past the input's two columns.
        const auto text = [](std::string_view t) {
            workbook::Cell c;
            // An empty text becomes an Empty cell, so the empty appended note on row 4 writes
            // nothing.
            c.kind = t.empty() ? workbook::CellKind::Empty : workbook::CellKind::Text;
            c.text = t;
            return c;
        };
        // A number with its text form, used for E6 after the appended columns.
        workbook::Cell seven;
        seven.kind = workbook::CellKind::Number;
        seven.number = 7;
        seven.text = "7";
        // 60 characters is more than the width cap, so column D is capped at 50.
        const std::string longNote(60, 'x');
        const std::array<workbook::Cell, 1> title{text("二〇二五年度人员名单（第一批）")};
        const std::array<workbook::Cell, 2> header{text("姓名"), text("身份证号")},
            headerAppended{text("核验结果"), text("备注")};
        const std::array<workbook::Cell, 2> valid{text("张三"), text("11010119900307123X")},
            validAppended{text("有效"), text("")};
        const std::array<workbook::Cell, 2> wide{text("李四"), text("110101")},
            wideAppended{text("位数错误"), text(longNote)}, wideSurplus{seven, text("附加")};
        workbook::WorkbookWriter placed;
        const QString target = path(QStringLiteral("placed.xlsx"));
        // With 2, the appended cells land at C and D, and cells past them at E and F, which is
        // what placedRows expects.
        QVERIFY(placed.open(target, "名单", 2));
        // Column index 6 is G. It gets the width of 18 characters with no cell in it, and reads
        // back as 19.
        placed.reserveWidth(6, 18);
        // Row indexes start at zero: 0 is sheet row 1, 2 is row 3, 3 is row 4 and 5 is row 6. Each
        // row gives its input, appended and surplus cells in that order.
        QVERIFY(placed.writeRow(0, {title, {}, {}}, workbook::RowKind::Plain));
        // RowKind::Header on index 2 puts the freeze and the filter at row 3, not row 1.
        QVERIFY(placed.writeRow(2, {header, headerAppended, {}}, workbook::RowKind::Header));
        QVERIFY(placed.writeRow(3, {valid, validAppended, {}}, workbook::RowKind::Plain));
        // Flagged fills the whole row, including the surplus cells in E and F.
        QVERIFY(placed.writeRow(5, {wide, wideAppended, wideSurplus}, workbook::RowKind::Flagged));
        QVERIFY2(placed.commit(), qPrintable(placed.errorString()));
        QCOMPARE(placed.rowsWritten(), 4u);
        QVERIFY2(run(QStringLiteral(QUVEXA_SYSTEM_PYTHON), {QStringLiteral(WORKBOOK_FIXTURES "/read_back.py"), target},
                     &json, &error),
                 qPrintable(error));
        // Only the first sheet is kept. It holds the placed rows, widths, freeze and filter.
        m_placed = QJsonDocument::fromJson(json).array().at(0).toObject();
    }

    void sheets()
    {
        const QJsonObject checked = m_sheets.at(0).toObject();
        QCOMPARE(checked.value(QStringLiteral("name")).toString(), QStringLiteral("名单"));
        // Frozen just below the one header row. The filter spans the four written columns down to
        // the last of the 18 rows.
        QCOMPARE(checked.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
        QCOMPARE(checked.value(QStringLiteral("autofilter")).toString(), QStringLiteral("A1:D18"));
        QCOMPARE(m_sheets.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("汇总"));
    }

    void cells_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("reference");
        // The expected value in a form that QJsonValue::toVariant compares equal to.
        QTest::addColumn<QVariant>("value"); // as openpyxl gives it (dates as ISO text)
        QTest::addColumn<QString>("type");   // openpyxl's: s text, n number, d date, b boolean
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("filled");
        QTest::newRow("header") << 0 << "B1" << QVariant("值") << "s"
                                << "General" << false;
        QTest::newRow("appended header") << 0 << "D1" << QVariant("输入行") << "s"
                                         << "General" << false;
        QTest::newRow("text") << 0 << "B2" << QVariant("张三") << "s"
                              << "General" << false;
        QTest::newRow("rich text as text") << 0 << "B4" << QVariant("abcdef") << "s"
                                           << "General" << false;
        QTest::newRow("number") << 0 << "B5" << QVariant(3.25) << "n"
                                << "General" << false;
        // The input stores an 18-digit number whose last digits are already lost. The writer keeps
        // the digits it has as text with format "@". The cell is filled because row 6 is flagged.
        QTest::newRow("18 digits as number: the digits kept, as text")
            << 0 << "B6" << QVariant("110101199003071000") << "s"
            << "@" << true;
        // Fifteen digits fit in a double, yet they are still written as text.
        QTest::newRow("15 digits as number: as text") << 0 << "B7" << QVariant("110101900307123") << "s"
                                                      << "@" << false;
        QTest::newRow("date") << 0 << "B9" << QVariant("1990-03-07T00:00:00") << "d"
                              << "yyyy-mm-dd" << false;
        QTest::newRow("date-time") << 0 << "B10" << QVariant("2020-01-02T03:04:05") << "d"
                                   << "yyyy-mm-dd hh:mm:ss" << false;
        QTest::newRow("boolean") << 0 << "B11" << QVariant(true) << "b"
                                 << "General" << false;
        QTest::newRow("flagged row, first cell") << 0 << "A12" << QVariant("missing cell") << "s"
                                                 << "General" << true;
        // An empty cell of a flagged row is written with no value, so its fill shows. In unflagged
        // rows such cells are left out.
        QTest::newRow("flagged row, empty cell") << 0 << "B12" << QVariant() << "n"
                                                 << "General" << true;
        QTest::newRow("flagged row, appended") << 0 << "D12" << QVariant("12") << "s"
                                               << "General" << true;
        // Input row 15 follows the two rows without values, so it lands on output row 13 and keeps
        // its input number.
        QTest::newRow("row after missing rows") << 0 << "D13" << QVariant("15") << "s"
                                                << "General" << false;
        QTest::newRow("custom date") << 0 << "B14" << QVariant("2001-02-03T00:00:00") << "d"
                                     << "yyyy-mm-dd" << false;
        QTest::newRow("number with quoted letters") << 0 << "B15" << QVariant(42) << "n"
                                                    << "General" << false;
        QTest::newRow("number as text") << 0 << "B16" << QVariant("110101199003071234") << "s"
                                        << "@" << false;
        // A time of day reads back as a date-type cell with only a time format.
        QTest::newRow("time") << 0 << "B18" << QVariant("12:30:00") << "d"
                              << "hh:mm:ss" << false;
        QTest::newRow("summary label") << 1 << "A1" << QVariant("行数") << "s"
                                       << "General" << false;
        QTest::newRow("summary count") << 1 << "B1" << QVariant(17) << "n"
                                       << "General" << false;
        QTest::newRow("summary verdict") << 1 << "A3" << QVariant("被表格软件改为数字") << "s"
                                         << "General" << false;
        QTest::newRow("summary verdict count") << 1 << "B3" << QVariant(1) << "n"
                                               << "General" << false;
    }

    void cells()
    {
        QFETCH(int, sheet);
        QFETCH(QString, reference);
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QString, format);
        QFETCH(bool, filled);
        const QJsonObject c = cell(sheet, reference);
        QVERIFY2(!c.isEmpty(), "no such cell in the output");
        // An invalid expected value means the cell must exist with a null value.
        if (value.isValid())
            QCOMPARE(c.value(QStringLiteral("value")).toVariant(), value);
        else
            QVERIFY(c.value(QStringLiteral("value")).isNull());
        QCOMPARE(c.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(c.value(QStringLiteral("format")).toString(), format);
        QCOMPARE(c.value(QStringLiteral("fill")).toString(), filled ? kFill : QString());
    }

    void placedRows_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QVariant>("value"); // invalid: no cell there
        QTest::addColumn<bool>("filled");
        QTest::newRow("title above the header") << "A1" << QVariant("二〇二五年度人员名单（第一批）") << false;
        // Row index 1 was passed over, so nothing stands in A2.
        QTest::newRow("row passed over") << "A2" << QVariant() << false;
        QTest::newRow("header at its row") << "A3" << QVariant("姓名") << false;
        QTest::newRow("appended header") << "C3" << QVariant("核验结果") << false;
        QTest::newRow("row after the header") << "B4" << QVariant("11010119900307123X") << false;
        QTest::newRow("row after a gap") << "A6" << QVariant("李四") << true;
        QTest::newRow("appended after the input") << "C6" << QVariant("位数错误") << true;
        // Surplus cells come after the two appended columns, not over them.
        QTest::newRow("cell past the input, after the appended") << "E6" << QVariant(7) << true;
        QTest::newRow("next cell past the input") << "F6" << QVariant("附加") << true;
    }

    void placedRows()
    {
        QFETCH(QString, reference);
        QFETCH(QVariant, value);
        QFETCH(bool, filled);
        const QJsonObject c = m_placed.value(QStringLiteral("cells")).toObject().value(reference).toObject();
        if (!value.isValid()) {
            QVERIFY(c.isEmpty());
            return;
        }
        QCOMPARE(c.value(QStringLiteral("value")).toVariant(), value);
        QCOMPARE(c.value(QStringLiteral("fill")).toString(), filled ? kFill : QString());
    }

    // The header is frozen and filtered from its own row, whatever stands
    // above it.
    void placedHeader()
    {
        // Frozen below the header's own row 3. The filter starts at the header and reaches F,
        // because the surplus cells run to F6.
        QCOMPARE(m_placed.value(QStringLiteral("freeze")).toString(), QStringLiteral("A4"));
        QCOMPARE(m_placed.value(QStringLiteral("autofilter")).toString(), QStringLiteral("A3:F6"));
    }

    void widths_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("width"); // in characters, whole; 0: the default width
        // The title's 15 CJK characters above the header do not widen column A; the short names
        // below keep the default.
        QTest::newRow("short names and a title above the header") << "A" << 0;
        // The 18-character numbers give 18, read back as a little more than 18 and truncated to 19
        // below.
        QTest::newRow("18-character numbers") << "B" << 19;
        // "核验结果" counts as 8 with two per CJK character. The extra room is for the filter's
        // button.
        QTest::newRow("CJK header with the filter's button") << "C" << 11;
        // 60 'x' characters would need 60; the maximum is 50.
        QTest::newRow("long notes, capped") << "D" << 50;
        QTest::newRow("short cells past the input") << "E" << 0;
        QTest::newRow("reserved for numbers, no cells") << "G" << 19;
    }

    // As wide as the header and the rows below it show (a CJK character
    // takes two), within a maximum; narrow columns keep the default.
    void widths()
    {
        QFETCH(QString, column);
        QFETCH(int, width);
        const QJsonValue set = m_placed.value(QStringLiteral("widths")).toObject().value(column);
        if (width == 0) {
            // A column with no width set is absent from read_back.py's widths. The message shows
            // any width that was set.
            QVERIFY2(set.isUndefined(), qPrintable(QString::number(set.toDouble())));
            return;
        }
        // libxlsxwriter stores the width a column of that many characters
        // takes on the screen, a fraction more.
        QCOMPARE(static_cast<int>(set.toDouble()), width);
    }

    // Cells without a value in unflagged rows are not written.
    void emptyCellsLeftOut()
    {
        // A formula without a cached result counts as a cell without a value.
        QVERIFY(cell(0, QStringLiteral("B8")).isEmpty()); // openpyxl's formula without a result
        // The input's column C is empty in row 2, and no cell is written for it.
        QVERIFY(cell(0, QStringLiteral("C2")).isEmpty());
    }

    // The appended columns stay in place on every row; a cell past the
    // header's width moves after them instead of being overwritten.
    void cellsPastTheHeader()
    {
        // The directory is fresh, so only this write is read back and the permission check sees
        // this file.
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        workbook::WorkbookWriter writer;
        QVERIFY(writer.open(target, "名单"));
        const auto text = [](std::string_view t) {
            workbook::Cell c;
            c.kind = workbook::CellKind::Text;
            c.text = t;
            return c;
        };
        // The header has one column, so the appended verdict goes to column B on every row.
        const std::array<workbook::Cell, 1> header{text("身份证号")};
        const std::array<workbook::Cell, 2> wide{text("11010119900307123X"), text("备注")};
        const std::array<std::string_view, 1> verdictHeader{"核验结果"}, verdict{"有效"};
        // This three-argument form places rows one after another, with appended texts and no flag.
        QVERIFY(writer.writeRow(header, verdictHeader, false));
        QVERIFY(writer.writeRow(wide, verdict, false));
        QVERIFY(writer.commit());
        QByteArray json;
        QString error;
        QVERIFY2(run(QStringLiteral(QUVEXA_SYSTEM_PYTHON), {QStringLiteral(WORKBOOK_FIXTURES "/read_back.py"), target},
                     &json, &error),
                 qPrintable(error));
        const QJsonObject cells =
            QJsonDocument::fromJson(json).array().at(0).toObject().value(QStringLiteral("cells")).toObject();
        const auto value = [&](const char *reference) {
            return cells.value(QLatin1String(reference)).toObject().value(QStringLiteral("value")).toString();
        };
        // The surplus cell "备注" moves from B to C, past the verdict, instead of being overwritten.
        QCOMPARE(value("A2"), QStringLiteral("11010119900307123X"));
        QCOMPARE(value("B2"), QStringLiteral("有效"));
        QCOMPARE(value("C2"), QStringLiteral("备注"));

        // A new result gets the permissions of any new file (0666 less the
        // umask), not a temporary file's 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        // For a umask of 022 this expects 0644.
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
    }

    void cancelLeavesNothing()
    {
        QTemporaryDir dir;
        workbook::WorkbookWriter writer;
        QVERIFY(writer.open(dir.filePath(QStringLiteral("out.xlsx")), "名单"));
        workbook::Cell text;
        text.kind = workbook::CellKind::Text;
        text.text = "张三";
        const std::array<workbook::Cell, 1> cells{text};
        // 1000 rows, half of them flagged, all written to the temporary file.
        for (int i = 0; i < 1000; ++i)
            QVERIFY(writer.writeRow(cells, {}, i % 2 == 0));
        // Before commit, only the temporary file exists; the target does not yet.
        QCOMPARE(filesIn(dir.path()).size(), 1); // the temporary file beside the target
        writer.discard();
        // discard removes the temporary file and creates no target.
        QCOMPARE(filesIn(dir.path()), QStringList());
        // After discard there is nothing left to commit.
        QVERIFY(!writer.commit());
    }

    // Texts whose characters XML 1.0 does not allow, or that read as the
    // package's escapes: the workbook is well-formed XML and gives every
    // text back as it was (bytes that are no UTF-8 as U+FFFD).
    void textsReadBack_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("readBack");
        // The literal is split so that "b" is not read as part of the hex escape \xBE. U+FFFE is
        // not allowed in XML 1.0, yet it must read back unchanged.
        QTest::newRow("U+FFFE") << QByteArray("a\xEF\xBF\xBE"
                                              "b")
                                << QByteArray("a\xEF\xBF\xBE"
                                              "b");
        QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF") << QByteArray("\xEF\xBF\xBF");
        QTest::newRow("U+FFFD stays") << QByteArray("\xEF\xBF\xBD") << QByteArray("\xEF\xBF\xBD");
        // These C0 controls are not allowed in XML 1.0 text. Tab, CR and LF are allowed and have
        // their own row.
        QTest::newRow("C0 controls") << QByteArray("\x01\x0B\x1F|") << QByteArray("\x01\x0B\x1F|");
        // The length is given explicitly, because a C string would end at the NUL.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
        QTest::newRow("tab and line ends") << QByteArray("a\tb\r\nc") << QByteArray("a\tb\r\nc");
        // Text that already has the _xHHHH_ form of the package's escapes must be written so it
        // reads back as that text, not as "A".
        QTest::newRow("text like an escape") << QByteArray("_x0041_") << QByteArray("_x0041_");
        QTest::newRow("an escaped underscore as text") << QByteArray("_x005F_x000D_") << QByteArray("_x005F_x000D_");
        // A non-hex digit and a three-digit form are not escapes and pass through unchanged.
        QTest::newRow("not an escape") << QByteArray("_x12G4_ _x123_") << QByteArray("_x12G4_ _x123_");
        // ED A0 80 is an encoded surrogate and not valid UTF-8. Each of its three bytes reads back
        // as one U+FFFD.
        QTest::newRow("lone surrogate bytes") << QByteArray("a\xED\xA0\x80"
                                                            "b")
                                              << QByteArray("a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                            "b");
        // A character outside the BMP must survive as its four UTF-8 bytes.
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\xF0\x9F\x98\x80");
    }

    void textsReadBack()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, readBack);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("texts.xlsx"));
        workbook::WorkbookWriter writer;
        QVERIFY(writer.open(target, "名单"));
        workbook::Cell header, cell;
        header.kind = cell.kind = workbook::CellKind::Text;
        header.text = "值";
        // The view points into the QByteArray, which outlives the writer's use of it through
        // commit.
        cell.text = std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
        // The header row comes first, so the text under test is on the second row the reader
        // gives.
        QVERIFY(writer.writeRow(std::span<const workbook::Cell>(&header, 1), {}, false));
        QVERIFY(writer.writeRow(std::span<const workbook::Cell>(&cell, 1), {}, false));
        QVERIFY2(writer.commit(), qPrintable(writer.errorString()));

        // Every part parses with Python's XML parser, a reader of its own.
        QByteArray out;
        QString error;
        // The script parses every .xml and .rels part of the package. A part that fails to parse
        // makes Python exit with an error, and the check fails.
        QVERIFY2(
            run(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import sys, zipfile, xml.etree.ElementTree as E\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "[E.fromstring(z.read(n)) for n in z.namelist() if n.endswith('.xml') or n.endswith('.rels')]"),
                 target},
                &out, &error),
            qPrintable(error));

        workbook::WorkbookReader reader;
        QVERIFY2(reader.open(target, {QStringLiteral("名单"), 0}), qPrintable(reader.errorString()));
        // Skips the header row.
        QVERIFY(reader.next());
        const workbook::Row *row = reader.next();
        QVERIFY2(row, qPrintable(reader.errorString()));
        // Compares the raw bytes, so a U+FFFD replacement shows up as its three bytes.
        QCOMPARE(QByteArray::fromStdString(std::string(row->cells.at(0).text)), readBack);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("directory missing") << "directory"
                                           << "no-such-dir/out.xlsx: ";
        // 32768 is one more than a cell holds.
        QTest::newRow("text over 32,767 characters")
            << "long text"
            << "out.xlsx: row 1, column 1: a text of 32768 characters, more than a cell holds (32767)";
        // 16385 columns are one more than a sheet holds.
        QTest::newRow("more columns than a sheet") << "columns"
                                                   << "out.xlsx: row 1 has more columns than a sheet holds (16384)";
        // Row indexes are zero-based and messages are 1-based: index 1 is reported as row 2, index
        // 0 as row 1.
        QTest::newRow("a row above one written") << "order"
                                                 << "out.xlsx: row 1 given after row 2";
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QTemporaryDir dir;
        {
            workbook::WorkbookWriter writer;
            const QString target =
                dir.filePath(fault == QLatin1String("directory") ? QStringLiteral("no-such-dir/out.xlsx")
                                                                 : QStringLiteral("out.xlsx"));
            bool ok = writer.open(target, "名单");
            if (ok && fault == QLatin1String("long text")) {
                const std::string longText(32768, 'x');
                workbook::Cell c;
                c.kind = workbook::CellKind::Text;
                c.text = longText;
                ok = writer.writeRow(std::span<const workbook::Cell>(&c, 1), {}, false);
            } else if (ok && fault == QLatin1String("columns")) {
                // 16385 default-constructed cells are enough to pass the column limit.
                const std::vector<workbook::Cell> cells(16385);
                ok = writer.writeRow(cells, {}, false);
            } else if (ok && fault == QLatin1String("order")) {
                // The first write must succeed; the second, going back to an earlier row, must
                // fail.
                ok = writer.writeRow(1, {}, workbook::RowKind::Plain)
                    && writer.writeRow(0, {}, workbook::RowKind::Plain);
            }
            QVERIFY(!ok);
            QVERIFY2(writer.errorString().startsWith(dir.filePath(error)), qPrintable(writer.errorString()));
            // After a failed open or write, commit must also fail, leaving no target.
            QVERIFY(!writer.commit());
        }
        // Neither the target nor the temporary file remains after any of these failures.
        QCOMPARE(filesIn(dir.path()), QStringList());
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(WorkbookWriteTest)
#include "tst_workbook_write.moc"
