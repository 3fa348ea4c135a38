// The checked workbook as WorkbookOutput writes it from annotated text, read
// back by openpyxl: each record at its sheet row (a workbook's own row, a
// CSV record's place), the records above the header as they are, the cells
// of a row wider than the header after the appended columns, 年龄 and
// 出生日期 typed, and the appended columns' names of a list without a
// header. The text is given in small pieces, as the run gives it.

#include "listcheck/check/columns.h"
#include "listcheck/output/workbookoutput.h"
#include "tests/support/process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

using listcheck::Column;

namespace {

struct Record {
    std::vector<std::string> input; // a title's fields, or the input's columns
    std::vector<std::pair<Column, std::string>> appended;
    std::vector<std::string> surplus;
    std::uint32_t sheetRow = 0; // a workbook input's; 0 for a CSV input
    bool header = false;        // the appended fields are the columns' names
    bool attention = false;
    bool leftOut = false; // --only-problems leaves it out
};

struct Case {
    bool header = true;
    int titleRows = 0;
    std::vector<Record> records;
    // Every cell with a value, row by row: "A1=text", "B2=#7" (a number),
    // "H3=@1949-12-31 yyyy-mm-dd" (a date and its format).
    std::vector<std::string> cells;
    std::vector<int> filled; // sheet rows
    std::string freeze;
    std::string filter;
};

constexpr int kColumns = 2;

// A letter of the columns this test uses (A to Z).
char letter(std::size_t column) { return static_cast<char>('A' + column); }

// The appended columns' names at row, from the first appended column.
std::vector<std::string> headings(int row)
{
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < listcheck::kColumnCount; ++i)
        cells.push_back(std::string(1, letter(kColumns + i)) + std::to_string(row) + "="
                        + std::string(listcheck::columnHeader(listcheck::kColumns[i], identity::Language::Chinese)));
    return cells;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Fields = std::vector<std::string>;
using Appended = std::vector<std::pair<Column, std::string>>;

Record record(Fields input, Appended appended = {})
{
    Record r;
    r.input = std::move(input);
    r.appended = std::move(appended);
    return r;
}

Record headerRecord()
{
    Record r = record({"姓名", "身份证号"});
    r.header = true;
    return r;
}

const Record kHeader = headerRecord();

Record at(Record record, std::uint32_t sheetRow)
{
    record.sheetRow = sheetRow;
    return record;
}

// The record's text as the run writes it: its fields, quoted where they must be.
std::string recordText(const Record &r, bool title)
{
    std::vector<std::string> fields = r.input;
    if (!title) {
        fields.resize(kColumns);
        std::vector<std::string> appended(listcheck::kColumnCount);
        for (std::size_t i = 0; i < appended.size(); ++i) {
            if (r.header)
                appended[i] = listcheck::columnHeader(listcheck::kColumns[i], identity::Language::Chinese);
        }
        for (const auto &[column, value] : r.appended)
            appended[listcheck::columnIndex(column)] = value;
        fields.insert(fields.end(), appended.begin(), appended.end());
        fields.insert(fields.end(), r.surplus.begin(), r.surplus.end());
    }
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ',';
        if (fields[i].find_first_of(",\"\r\n") != std::string::npos) {
            text += '"';
            for (const char c : fields[i])
                text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += '"';
        } else {
            text += fields[i];
        }
    }
    return text + "\r\n";
}

// The typed row a workbook input keeps: short digit strings are numbers.
workbook::OwnedRow typedRow(const Record &r, bool title)
{
    std::vector<std::string> values = r.input;
    if (!title) {
        values.resize(kColumns);
        values.insert(values.end(), r.surplus.begin(), r.surplus.end());
    }
    workbook::Row row;
    row.number = r.sheetRow;
    for (const std::string &value : values) {
        workbook::Cell &cell = row.cells.emplace_back();
        cell.text = value;
        const bool digits =
            !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
        cell.kind = value.empty() ? workbook::CellKind::Empty
            : digits              ? workbook::CellKind::Number
                                  : workbook::CellKind::Text;
        if (digits)
            cell.number = std::stod(value);
    }
    return workbook::OwnedRow(row);
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestWorkbookOutput : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void TestWorkbookOutput::rows_data()
{
    QTest::addColumn<Case>("c");

    const Record valid = record({"甲", "11010519491231002X"},
                                {{Column::Number18, "11010519491231002X"},
                                 {Column::Verdict, "有效"},
                                 {Column::BirthDate, "1949-12-31"},
                                 {Column::Age, "76"}});
    Record repeat = record({"乙", "110105491231002"},
                           {{Column::Number18, "11010519491231002X"},
                            {Column::Verdict, "有效（15位已升级）"},
                            {Column::BirthDate, "1949-12-31"},
                            {Column::Duplicate, "与第3行重复"},
                            {Column::Age, "76"}});
    repeat.attention = true;
    const Record wrong = record({"丙", "110105194912310021"}, {{Column::Verdict, "校验码错误"}});
    const auto validCells = [](int row) {
        const std::string r = std::to_string(row);
        return std::vector<std::string>{
            "A" + r + "=甲",   "B" + r + "=11010519491231002X",     "C" + r + "=11010519491231002X",
            "D" + r + "=有效", "H" + r + "=@1949-12-31 yyyy-mm-dd", "N" + r + "=#76"};
    };
    const auto wrongCells = [](int row) {
        const std::string r = std::to_string(row);
        return std::vector<std::string>{"A" + r + "=丙", "B" + r + "=110105194912310021", "D" + r + "=校验码错误"};
    };
    const std::vector<std::string> headerCells = std::vector<std::string>{"A1=姓名", "B1=身份证号"} + headings(1);

    {
        Case c;
        c.records = {at(kHeader, 2), at(valid, 3), at(repeat, 6)};
        c.cells = std::vector<std::string>{"A2=姓名", "B2=身份证号"} + headings(2) + validCells(3)
            + std::vector<std::string>{"A6=乙",
                                       "B6=110105491231002",
                                       "C6=11010519491231002X",
                                       "D6=有效（15位已升级）",
                                       "H6=@1949-12-31 yyyy-mm-dd",
                                       "L6=与第3行重复",
                                       "N6=#76"};
        c.filled = {6};
        c.freeze = "A3";
        c.filter = "A2:N6";
        QTest::newRow("workbook: each row at its sheet row, empty rows kept") << c;
    }
    {
        Case c;
        c.titleRows = 2;
        const Record title = at(record({"二〇二五年度人员名单"}), 1);
        const Record unit = at(record({"制表日期", "20250101"}), 2);
        Record flagged = wrong;
        flagged.attention = true;
        c.records = {title, unit, at(kHeader, 4), at(flagged, 5)};
        c.cells =
            std::vector<std::string>{"A1=二〇二五年度人员名单", "A2=制表日期", "B2=#20250101", "A4=姓名", "B4=身份证号"}
            + headings(4) + wrongCells(5);
        c.filled = {5};
        c.freeze = "A5";
        c.filter = "A4:N5";
        QTest::newRow("workbook: title rows as they are, then the header") << c;
    }
    {
        Case c;
        c.titleRows = 1;
        Record wide = wrong;
        wide.surplus = {"7", "附加"};
        c.records = {record({"2025年名单"}), kHeader, valid, wide};
        c.cells = std::vector<std::string>{"A1=2025年名单", "A2=姓名", "B2=身份证号"} + headings(2) + validCells(3)
            + wrongCells(4) + std::vector<std::string>{"O4=7", "P4=附加"};
        c.freeze = "A3";
        c.filter = "A2:P4";
        QTest::newRow("CSV: a title row, records in order, a wide row's cells after the appended") << c;
    }
    {
        Case c;
        Record wide = wrong;
        wide.surplus = {"7", "附加"};
        c.records = {at(kHeader, 1), at(wide, 2)};
        c.cells = headerCells + wrongCells(2) + std::vector<std::string>{"O2=#7", "P2=附加"};
        c.freeze = "A2";
        c.filter = "A1:P2";
        QTest::newRow("workbook: a wide row's typed cells after the appended") << c;
    }
    {
        Case c;
        c.header = false;
        c.records = {at(valid, 1), at(wrong, 2)};
        c.cells = headings(1) + validCells(2) + wrongCells(3);
        c.freeze = "A2";
        c.filter = "A1:N3";
        QTest::newRow("workbook without a header from row 1: names on top, rows one down") << c;
    }
    {
        Case c;
        c.header = false;
        c.records = {at(valid, 3), at(wrong, 4)};
        c.cells = headings(2) + validCells(3) + wrongCells(4);
        c.freeze = "A3";
        c.filter = "A2:N4";
        QTest::newRow("workbook without a header below empty rows: names in the row above") << c;
    }
    {
        Case c;
        c.header = false;
        c.records = {valid, wrong};
        c.cells = headings(1) + validCells(2) + wrongCells(3);
        c.freeze = "A2";
        c.filter = "A1:N3";
        QTest::newRow("CSV without a header: names on top") << c;
    }
    for (const bool typed : {true, false}) {
        Case c;
        Record left = valid;
        left.leftOut = true;
        c.records = {kHeader, left, wrong, left, wrong};
        if (typed) {
            for (std::size_t i = 0; i < c.records.size(); ++i)
                c.records[i].sheetRow = static_cast<std::uint32_t>(i + 1);
        }
        c.cells = headerCells + wrongCells(3) + wrongCells(5);
        c.freeze = "A2";
        c.filter = "A1:N5";
        QTest::addRow("%s: rows left out leave their rows empty", typed ? "workbook" : "CSV") << c;
    }
    {
        Case c;
        const Record noDate = record({"丁", "110105"}, {{Column::Verdict, "位数错误"}});
        const Record old = record({"戊", "x"}, {{Column::BirthDate, "1899-12-31"}, {Column::Age, "126"}});
        c.records = {at(kHeader, 1), at(noDate, 2), at(old, 3)};
        c.cells = headerCells + std::vector<std::string>{"A2=丁", "B2=#110105",    "D2=位数错误", "A3=戊",
                                                         "B3=x",  "H3=1899-12-31", "N3=#126"};
        c.freeze = "A2";
        c.filter = "A1:N3";
        QTest::newRow("no age and no date stay empty; a date before 1900 stays text") << c;
    }
}

void TestWorkbookOutput::rows()
{
    QFETCH(Case, c);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("checked.xlsx"));

    const bool typed = !c.records.empty() && c.records.front().sheetRow != 0;
    listcheck::TypedRows typedRows;
    for (std::size_t i = 0; typed && i < c.records.size(); ++i)
        typedRows.push_back(typedRow(c.records[i], static_cast<int>(i) < c.titleRows));

    listcheck::ListLayout layout;
    layout.header = c.header;
    layout.titleRows = c.titleRows;
    layout.column = 1;
    layout.columns = kColumns;
    {
        listcheck::WorkbookOutput output(target, QStringLiteral("名单"), nullptr, typed ? &typedRows : nullptr,
                                         identity::Language::Chinese);
        QVERIFY(output.open(layout));
        QVERIFY(output.write("\xEF\xBB\xBF", 3));
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            const Record &r = c.records[i];
            if (r.leftOut) {
                QVERIFY(output.skip(1));
                continue;
            }
            const bool title = static_cast<int>(i) < c.titleRows;
            if (!title && !r.header)
                output.rowAttention(r.attention);
            // In pieces that cut fields, characters and line ends.
            const std::string text = recordText(r, title);
            for (std::size_t from = 0; from < text.size(); from += 7)
                QVERIFY(output.write(text.data() + from, std::min<std::size_t>(7, text.size() - from)));
        }
        QVERIFY2(output.commit(), qPrintable(output.failure().message));
    }

    const testsupport::ProcessResult read = testsupport::runProcess(
        QStringLiteral(QUVEXA_SYSTEM_PYTHON), {QStringLiteral(CHECK_FIXTURES "/read_checked.py"), target});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    const QJsonObject sheet = QJsonDocument::fromJson(read.out).object().value(u"名单").toObject();
    QStringList cells;
    QList<int> filled;
    const QJsonArray rows = sheet.value(u"rows").toArray();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows.at(r).toArray();
        bool rowFilled = false;
        for (qsizetype k = 0; k < row.size(); ++k) {
            const QJsonArray cell = row.at(k).toArray();
            rowFilled = rowFilled || !cell.at(2).isNull();
            if (cell.at(0).isNull())
                continue;
            const QString type = cell.at(1).toString();
            std::string shown = std::string(1, letter(static_cast<std::size_t>(k))) + std::to_string(r + 1) + "=";
            if (type == u"n")
                shown += "#" + QString::number(cell.at(0).toDouble(), 'g', 15).toStdString();
            else if (type == u"d")
                shown += "@" + cell.at(0).toString().toStdString() + " " + cell.at(3).toString().toStdString();
            else
                shown += cell.at(0).toString().toStdString();
            cells.push_back(QString::fromStdString(shown));
        }
        if (rowFilled)
            filled.push_back(static_cast<int>(r + 1));
    }
    QStringList expected;
    for (const std::string &cell : c.cells)
        expected.push_back(QString::fromStdString(cell));
    QCOMPARE(cells, expected);
    QCOMPARE(filled, QList<int>(c.filled.begin(), c.filled.end()));
    QCOMPARE(sheet.value(u"freeze").toString().toStdString(), c.freeze);
    QCOMPARE(sheet.value(u"filter").toString().toStdString(), c.filter);
    // Whole 18-character numbers in the number column and in 18位号码.
    const QJsonObject widths = sheet.value(u"widths").toObject();
    QVERIFY2(widths.value(u"B").toDouble() >= 18, qPrintable(QJsonDocument(widths).toJson()));
    QVERIFY2(widths.value(QString(QLatin1Char(letter(kColumns + listcheck::columnIndex(Column::Number18))))).toDouble()
                 >= 18,
             qPrintable(QJsonDocument(widths).toJson()));
}

QTEST_GUILESS_MAIN(TestWorkbookOutput)
#include "tst_workbookoutput.moc"
