// quvexa-check on rosters laid out as clerks lay them out, made at test time
// by make_roster_zoo.py (and LibreOffice, for the .xls of formulas): title,
// unit and group rows above the header, the roster behind a notes sheet or a
// hidden one, rows wider than the header, a web page's table and an Excel
// 2003 XML workbook, CSV files with title lines, GBK late in the file, every
// value quoted. One table of cases: the sheet, column and header row the
// check must take and say it took; the rows it writes back are held against
// the generator's rows and labels, in the checked workbook as openpyxl and
// LibreOffice read it, or in the checked CSV.

#include "tests/support/csvtext.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

using Result = testsupport::ProcessResult;
using Rows = QList<QStringList>;
using testsupport::csvRecords;

QStringList trimmed(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

// A cell as read_checked.py gives it ([value, type, fill]), as text.
QString cellText(const QJsonValue &cell)
{
    const QJsonValue value = cell.toArray().at(0);
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return {};
}

// How the checked rows differ from the roster the generator wrote, or
// nothing: each row keeps its cells in its own row (empty rows too), the
// rows above the header come out as they went in with nothing appended
// (field for field when exactTitles, else up to their last cell), each data
// row carries its label under 核验结果 in the header row, and nothing
// follows the roster's last row. A data row's cells past the header's
// columns come after the appended ones (moved, not lost).
QString differences(const Rows &rows, const QJsonObject &roster, int headerRow, bool exactTitles)
{
    Rows input;
    for (const QJsonValue &row : roster.value(u"rows").toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        input << cells;
    }
    const QJsonObject verdicts = roster.value(u"verdicts").toObject();
    const QStringList header = rows.value(headerRow - 1);
    const qsizetype verdictColumn = header.indexOf(QStringLiteral("核验结果"));
    if (verdictColumn < 0)
        return QStringLiteral("row %1 has no 核验结果: %2").arg(headerRow).arg(header.join(u'|'));
    const qsizetype headerColumns = input.value(headerRow - 1).size();
    const qsizetype appended = trimmed(header).size() - headerColumns;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const int row = int(i) + 1;
        const QStringList &in = input.at(i);
        const QStringList out = rows.value(i);
        if (row < headerRow) {
            if ((exactTitles ? out : trimmed(out)) != in)
                return QStringLiteral("row %1 above the header is %2, not %3")
                    .arg(row)
                    .arg(out.join(u'|'), in.join(u'|'));
            continue;
        }
        for (qsizetype c = 0; c < in.size(); ++c) {
            const QString cell = out.value(c < headerColumns ? c : c + appended);
            if (cell != in.at(c))
                return QStringLiteral("row %1, input column %2 is \"%3\", not \"%4\"")
                    .arg(row)
                    .arg(c + 1)
                    .arg(cell, in.at(c));
        }
        const QJsonValue verdict = verdicts.value(QString::number(row));
        if (!verdict.isUndefined() && out.value(verdictColumn) != verdict.toString())
            return QStringLiteral("row %1 (%2) is %3, not %4")
                .arg(row)
                .arg(in.join(u'|'), out.value(verdictColumn), verdict.toString());
    }
    for (qsizetype i = input.size(); i < rows.size(); ++i) {
        if (!trimmed(rows.at(i)).isEmpty())
            return QStringLiteral("row %1 follows the roster: %2").arg(i + 1).arg(rows.at(i).join(u'|'));
    }
    return {};
}

} // namespace

class TestRosterZoo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rosters_data();
    void rosters();

private:
    Result check(const QStringList &args);
    bool convert(const QString &file, const QString &filter, const QString &outDir, QString *error);
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
    QString m_soffice;
    QJsonObject m_labels;
};

// The region table is the one the build puts beside quvexa-check.
Result TestRosterZoo::check(const QStringList &args)
{
    return testsupport::runProcess(QStringLiteral(QUVEXA_CHECK_BIN),
                                   QStringList{QStringLiteral("--today=2026-12-01")} + args);
}

bool TestRosterZoo::convert(const QString &file, const QString &filter, const QString &outDir, QString *error)
{
    const QString profile = QUrl::fromLocalFile(path(QStringLiteral("lo-profile"))).toString();
    const Result r =
        testsupport::runProcess(m_soffice,
                                {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                 QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, file},
                                testsupport::ProcessOptions().timeout(180000));
    *error = r.err;
    return r.exitCode == 0;
}

void TestRosterZoo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const Result made = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                {QStringLiteral(CHECK_FIXTURES "/make_roster_zoo.py"), m_dir.path()});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    m_labels = QJsonDocument::fromJson(testsupport::readFile(path(QStringLiteral("labels.json")))).object();
    QVERIFY(!m_labels.isEmpty());

    // The workbooks are read back through LibreOffice too, and it saves the
    // roster of formulas as .xls; without soffice those rows are skipped.
    m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (m_soffice.isEmpty())
        return;
    QString error;
    QVERIFY2(convert(path(QStringLiteral("formulas.xlsx")), QStringLiteral("xls"), m_dir.path(), &error),
             qPrintable(error));
    QVERIFY(QFile::exists(path(QStringLiteral("formulas.xls"))));
}

void TestRosterZoo::rosters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");  // empty for CSV
    QTest::addColumn<QString>("column"); // a workbook's letter, a CSV field's 1-based number
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("headerRow"); // the sheet row or the CSV line

    const auto add = [](const char *tag, const char *file, const char *sheet, const char *column, const char *header,
                        int headerRow) {
        QTest::newRow(tag) << QString::fromUtf8(file) << QString::fromUtf8(sheet) << QString::fromUtf8(column)
                           << QString::fromUtf8(header) << headerRow;
    };
    add("xlsx: merged title row", "title.xlsx", "职工花名册", "C", "身份证号码", 2);
    add("xlsx: title and unit rows", "unit-date.xlsx", "Sheet1", "D", "公民身份号码", 3);
    add("xlsx: two-row header", "two-row-header.xlsx", "花名册", "C", "身份证号", 2);
    add("xlsx: notes sheet first", "notes-first.xlsx", "人员名单", "B", "身份证号", 1);
    add("xlsx: hidden sheet first", "hidden-first.xlsx", "名单", "C", "证件号码", 1);
    add("xls: numbers built by formulas", "formulas.xls", "名册", "B", "身份证号", 1);
    add("xlsx: rows wider than the header", "wide-rows.xlsx", "名单", "B", "身份证号码", 1);
    add("web page table as .xls", "export-html.xls", "表1", "C", "身份证号", 2);
    add("Excel 2003 XML", "roster-2003.xml", "名单", "C", "身份证号码", 2);
    add("csv: two title lines", "titles.csv", "", "3", "身份证号码", 3);
    add("csv: GBK after 70 KB of ASCII", "late-gbk.csv", "", "2", "id_number", 1);
    add("csv: one column, every value quoted", "quoted.csv", "", "1", "身份证号码", 1);
}

void TestRosterZoo::rosters()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QString, column);
    QFETCH(QString, header);
    QFETCH(int, headerRow);
    const bool workbook = !sheet.isEmpty();
    if (workbook && m_soffice.isEmpty())
        QSKIP("soffice is not installed (Debian's libreoffice-calc-nogui, scripts/setup-debian.sh)");
    const QJsonObject roster = m_labels.value(file).toObject();
    QVERIFY(!roster.value(u"verdicts").toObject().isEmpty());
    const QString input = path(file);
    const QString base = QFileInfo(file).completeBaseName();
    // A row's problem on stderr is "quvexa-check: FILE:LINE: message".
    const QRegularExpression rowProblem(QRegularExpression::escape(input) + QStringLiteral(":\\d+: "));

    const QString ext = workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    const QString out = path(base + QStringLiteral("-checked") + ext);
    const Result r = check({input, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(!rowProblem.match(r.err).hasMatch(), qPrintable(r.err));

    if (workbook) {
        // As openpyxl reads the checked workbook: the checked sheet first.
        const Result read = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                    {QStringLiteral(CHECK_FIXTURES "/read_checked.py"), out});
        QVERIFY2(read.exitCode == 0, qPrintable(read.err));
        const QJsonObject book = QJsonDocument::fromJson(read.out).object();
        QCOMPARE(book.value(u"sheets").toArray().at(0).toString(), sheet);
        Rows rows;
        for (const QJsonValue &row : book.value(sheet).toObject().value(u"rows").toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cellText(cell);
            rows << cells;
        }
        QString wrong = differences(rows, roster, headerRow, false);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("openpyxl: ") + wrong));

        // As LibreOffice reads it, saved as CSV in UTF-8 (its first sheet).
        const QString csvDir = path(base + QStringLiteral("-lo"));
        QString error;
        QVERIFY2(convert(out,
                         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1"),
                         csvDir, &error),
                 qPrintable(error));
        const QStringList csv = QDir(csvDir).entryList({QStringLiteral("*.csv")});
        QCOMPARE(csv.size(), 1);
        wrong = differences(csvRecords(testsupport::readFile(QDir(csvDir).filePath(csv.first()))), roster, headerRow,
                            false);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("LibreOffice: ") + wrong));
    } else {
        const QByteArray bytes = testsupport::readFile(out);
        QVERIFY2(!QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter),
                 "a character of the input was not decoded");
        const QString wrong = differences(csvRecords(bytes), roster, headerRow, true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The sheet, column and header row taken, as the English run says them.
    const Result en = check({QStringLiteral("--lang"), QStringLiteral("en"), input, QStringLiteral("-o"),
                             path(base + QStringLiteral("-en") + ext)});
    QVERIFY2(en.exitCode == 0, qPrintable(en.err));
    const QString taken = workbook
        ? QStringLiteral("checked: sheet \"%1\", column %2 \"%3\", header row %4")
              .arg(sheet, column, header)
              .arg(headerRow)
        : QStringLiteral("checked: column %1 \"%2\", header row %3").arg(column, header).arg(headerRow);
    QVERIFY2(en.err.split(u'\n').contains(taken), qPrintable(QStringLiteral("no line %1 in:\n%2").arg(taken, en.err)));
}

QTEST_GUILESS_MAIN(TestRosterZoo)
#include "tst_rosterzoo.moc"
