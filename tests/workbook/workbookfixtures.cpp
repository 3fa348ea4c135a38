/*
 * Shared helpers for the workbook tests: running a program to completion, building the fixture
 * files with a Python script, reading one sheet into a map of cells keyed by row number, and
 * looking a cell up by an A1-style reference. The cell-kind helpers form a data-driven test.
 * addCellKindColumns and addCellKindRows fill a _data function, and checkCellKind fetches those
 * same columns by name. checkCellKind reads each file and sheet pair once and keeps its rows in a
 * cache that the caller owns and passes in on every call.
 */
#include "tests/workbook/workbookfixtures.h"

#include "workbook/identityshape.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <limits>

namespace workbooktest {

using workbook::CellKind;

// Returns true only if the program starts within 30 seconds, finishes within timeoutMs, exits
// normally and exits with code 0. Otherwise it writes a reason into *error, so error must not be
// null, while output may be null.
bool run(const QString &program, const QStringList &args, QByteArray *output, QString *error, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        *error = QStringLiteral("%1: %2").arg(program, p.errorString());
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // Killing the program and then waiting for it means a timeout leaves no process running
        // behind the test.
        p.kill();
        p.waitForFinished();
        *error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    // A crash counts as a failure even when the exit code reads 0; the message carries the exit
    // code and everything the program wrote to stderr.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed (%3): %4")
                     .arg(program, args.join(QLatin1Char(' ')))
                     .arg(p.exitCode())
                     .arg(QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

bool makeFixtures(const QString &directory, QString *error)
{
    // The script gets the target directory as its only argument, and its standard output is
    // discarded.
    return run(QStringLiteral(QUVEXA_SYSTEM_PYTHON), {QStringLiteral(WORKBOOK_FIXTURES "/make_fixtures.py"), directory},
               nullptr, error);
}

// *rows is cleared only after open succeeds. If the reader fails part way through a sheet, the
// rows read so far stay in *rows, but the function still returns false with the reader's message.
bool readSheet(const QString &path, const workbook::SheetChoice &choice, SheetRows *rows, QString *error)
{
    workbook::WorkbookReader reader;
    if (!reader.open(path, choice)) {
        *error = reader.errorString();
        return false;
    }
    rows->clear();
    while (const workbook::Row *row = reader.next()) {
        // operator[] creates the entry on first use, so two rows reported with the same number
        // would end up appended into one list.
        QList<ReadCell> &cells = (*rows)[row->number];
        for (const workbook::Cell &c : row->cells)
            cells.append(ReadCell{c.kind, c.formula, c.number,
                                  QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()))});
    }
    if (reader.failed()) {
        *error = reader.errorString();
        return false;
    }
    return true;
}

// Letters are read as a base-26 column with A as 1, so "C12" gives column 3 and row 12, and "AB7"
// gives column 1*26+2 = 28. Only uppercase A–Z letters are expected.
ReadCell cellAt(const SheetRows &rows, const QString &reference)
{
    int column = 0;
    int i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].unicode() - 'A' + 1);
    const auto row = reference.mid(i).toUInt();
    const auto it = rows.find(row);
    // A row that was never reported, or a column past the last cell of its row, yields a default
    // ReadCell.
    if (it == rows.end() || column > it->size())
        return {};
    return it->at(column - 1);
}

void addCellKindColumns()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("formula");
    QTest::addColumn<QString>("digits");
}

void addCellKindRows(Producer producer)
{
    // The table lists each cell once for all three producers, unless the producers disagree about
    // it.
    constexpr unsigned All = Openpyxl | LibreOfficeXlsx | LibreOfficeXls;
    // A NaN here means the number is not compared; checkCellKind tests for it with std::isnan.
    constexpr double Unchecked = std::numeric_limits<double>::quiet_NaN();
    struct Expected {
        const char *tag;
        unsigned producers;
        const char *reference;
        CellKind kind;
        const char *text;
        double number;
        bool formula;
        const char *digits;
    };
    // The layout of kinds.fods and of make_fixtures.py's kinds.xlsx. openpyxl
    // writes every string inline and keeps no formula results; LibreOffice
    // writes shared strings (rich text as runs) and computes formulas, whose
    // results an .xls reader takes from the workbook stream beside freexl;
    // freexl gives booleans as numbers and takes any format with d or m in it
    // for a date (so the quoted-letters cell is left out for it).
    static const Expected kCells[] = {
        {"shared string", All, "B2", CellKind::Text, "张三", Unchecked, false, ""},
        {"inline string", All, "B3", CellKind::Text, "李四", Unchecked, false, ""},
        {"rich text", All, "B4", CellKind::Text, "abcdef", Unchecked, false, ""},
        {"number", All, "B5", CellKind::Number, "3.25", 3.25, false, ""},
        {"18 digits as number", Openpyxl, "B6", CellKind::Number, "1.101011990030712e+17", Unchecked, false,
         "110101199003071000"},
        {"18 digits as number", LibreOfficeXlsx, "B6", CellKind::Number, "1.10101199003071E+017", Unchecked, false,
         "110101199003071000"},
        {"18 digits as number", LibreOfficeXls, "B6", CellKind::Number, "1.10101199003071E+17", Unchecked, false,
         "110101199003071000"},
        {"15 digits as number", All, "B7", CellKind::Number, "110101900307123", 110101900307123.0, false,
         "110101900307123"},
        {"formula without result", Openpyxl, "B8", CellKind::Empty, "", Unchecked, true, ""},
        {"formula result", LibreOfficeXlsx, "B8", CellKind::Number, "110101900307124", 110101900307124.0, true, ""},
        {"formula result", LibreOfficeXls, "B8", CellKind::Number, "110101900307124", 110101900307124.0, true, ""},
        {"date", All, "B9", CellKind::Date, "1990-03-07", 32939, false, ""},
        {"date-time", All, "B10", CellKind::Date, "2020-01-02 03:04:05", Unchecked, false, ""},
        {"boolean", Openpyxl | LibreOfficeXlsx, "B11", CellKind::Boolean, "TRUE", 1, false, ""},
        {"boolean as number", LibreOfficeXls, "B11", CellKind::Number, "1", 1, false, ""},
        {"missing cell", All, "B12", CellKind::Empty, "", Unchecked, false, ""},
        {"cell after a missing one", All, "C12", CellKind::Text, "后", Unchecked, false, ""},
        {"row after missing rows", All, "B15", CellKind::Text, "末行", Unchecked, false, ""},
        {"custom date format", All, "B16", CellKind::Date, "2001-02-03", 36925, false, ""},
        {"quoted date letters", Openpyxl | LibreOfficeXlsx, "B17", CellKind::Number, "42", 42, false, ""},
        {"number as text", All, "B18", CellKind::Text, "110101199003071234", Unchecked, false, ""},
        {"error without result", Openpyxl, "B19", CellKind::Empty, "", Unchecked, true, ""},
        {"error", LibreOfficeXlsx | LibreOfficeXls, "B19", CellKind::Error, "#DIV/0!", Unchecked, true, ""},
        {"time", All, "B20", CellKind::Date, "12:30:00", Unchecked, false, ""},
    };
    // Any producer other than Openpyxl or LibreOfficeXlsx reads libreoffice.xls.
    const char *file = producer == Openpyxl ? "kinds.xlsx"
        : producer == LibreOfficeXlsx       ? "libreoffice.xlsx"
                                            : "libreoffice.xls";
    for (const Expected &e : kCells) {
        // A tag such as "18 digits as number" has one entry per producer, and this filter keeps
        // only the entry for the current producer, so row names stay unique.
        if (!(e.producers & producer))
            continue;
        QTest::addRow("%s: %s", file, e.tag)
            << QString::fromLatin1(file) << QStringLiteral("名单") << QString::fromLatin1(e.reference)
            << static_cast<int>(e.kind) << QString::fromUtf8(e.text) << e.number << e.formula
            << QString::fromLatin1(e.digits);
    }
    // The 1904-system file expects the same serial number, 32939, as B9 in the other files, so the
    // reported number must not carry the 1904 offset.
    if (producer == Openpyxl) {
        QTest::addRow("kinds-1904.xlsx: date in the 1904 system")
            << QStringLiteral("kinds-1904.xlsx") << QStringLiteral("名单") << QStringLiteral("A2")
            << static_cast<int>(CellKind::Date) << QStringLiteral("1990-03-07") << 32939.0 << false << QString();
    }
}

void checkCellKind(const QString &directory, QMap<QString, SheetRows> *cache)
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QString, reference);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(bool, formula);
    QFETCH(QString, digits);

    // If QVERIFY2 fails, it returns from this function before the insert, so a failed read is
    // never cached.
    const QString key = file + QLatin1Char('/') + sheet;
    if (!cache->contains(key)) {
        SheetRows rows;
        QString error;
        workbook::SheetChoice choice;
        choice.name = sheet;
        QVERIFY2(readSheet(QDir(directory).filePath(file), choice, &rows, &error), qPrintable(error));
        cache->insert(key, rows);
    }
    const ReadCell cell = cellAt(cache->value(key), reference);
    QCOMPARE(static_cast<int>(cell.kind), kind);
    QCOMPARE(cell.text, text);
    QCOMPARE(cell.formula, formula);
    // Example: "number" at B5 compares 3.25, while "date-time" leaves its number as NaN and skips
    // the comparison.
    if (!std::isnan(number))
        QCOMPARE(cell.number, number);
    // The digits check runs the number through survivingDigits; for the 18-digit cell it expects
    // "110101199003071000".
    if (!digits.isEmpty())
        QCOMPARE(QString::fromStdString(workbook::survivingDigits(cell.number)), digits);
}

// Rows 13 and 14 are left out to match the fixture's missing rows, so the next row reported after
// 12 is 15.
QList<quint32> kindsRowNumbers() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20}; }

} // namespace workbooktest
