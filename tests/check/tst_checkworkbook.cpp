// quvexa-check on workbooks made by programs we did not write: openpyxl's
// roster, and LibreOffice's .xlsx and .xls of it; the checked workbook read
// back by openpyxl (and by LibreOffice, as CSV); files that are no list
// refused by their content.

#include "tests/support/cityfixture.h"
#include "tests/support/csvtext.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = testsupport::ProcessResult;
using testsupport::csvRecords;

} // namespace

class TestCheckWorkbook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rows_data();
    void rows();
    void checkedWorkbook();
    void repeatsNameTheSheetRow();
    void rowsKeepTheirPlaces_data();
    void rowsKeepTheirPlaces();
    void wideRowsStandAlone();
    void closeSheetNamed();
    void onlyProblemsKeepTheirCells();
    void quotesInsideFieldsKeepTheRows();
    void sheetChoice_data();
    void sheetChoice();
    void notAList_data();
    void notAList();

private:
    Result check(const QStringList &args, const QByteArray &stdinBytes = {});
    // The first sheet of a workbook as openpyxl reads it, each cell as text.
    QList<QStringList> sheetText(const QString &file);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_db;
    QString m_soffice;
    QString m_profile; // LibreOffice's, of this test
    bool m_libreOffice = false;
};

QList<QStringList> TestCheckWorkbook::sheetText(const QString &file)
{
    const Result read = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                {QStringLiteral(CHECK_FIXTURES "/read_checked.py"), file});
    if (read.exitCode != 0)
        return {};
    const QJsonObject book = QJsonDocument::fromJson(read.out).object();
    QList<QStringList> rows;
    for (const QJsonValue &row :
         book.value(book.value(u"sheets").toArray().at(0).toString()).toObject().value(u"rows").toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray()) {
            const QJsonValue value = cell.toArray().at(0);
            cells << (value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toVariant().toString());
        }
        rows << cells;
    }
    return rows;
}

Result TestCheckWorkbook::check(const QStringList &args, const QByteArray &stdinBytes)
{
    return testsupport::runProcess(QStringLiteral(QUVEXA_CHECK_BIN),
                                   QStringList{QStringLiteral("--db"), m_db, QStringLiteral("--today=2026-01-01")}
                                       + args,
                                   testsupport::ProcessOptions().inDirectory(m_dir.path()).stdinBytes(stdinBytes));
}

void TestCheckWorkbook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using jet::Cell;
    const auto t = [](const char *s) -> Cell { return QString::fromUtf8(s); };
    m_db = path(QStringLiteral("sfzq6.mdb"));
    QString error;
    QVERIFY2(testsupport::writeCityDatabase(
                 m_db, {{t("110000"), t("北京市")}, {t("110100"), t("市辖区")}, {t("110105"), t("朝阳区")}}, {},
                 jet::Version::Jet4, &error),
             qPrintable(error));

    const Result made = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                {QStringLiteral(CHECK_FIXTURES "/make_rosters.py"), m_dir.path()});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));

    // LibreOffice's own .xls and .xlsx of the roster, with a profile of its
    // own; without soffice those rows are skipped.
    QVERIFY(testsupport::writeFile(path(QStringLiteral("repeats.csv")),
                                   "姓名,身份证号\n张三,11010519491231002X\n\n李四,110105491231002\n\n\n"
                                   "王五,11010519491231002x\n"));

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return;
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("lo")));
    const QString profile = QUrl::fromLocalFile(path(QStringLiteral("lo-profile"))).toString();
    m_soffice = soffice;
    m_profile = profile;
    for (const char *format : {"xls", "xlsx"}) {
        const Result converted = testsupport::runProcess(
            soffice,
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QString::fromLatin1(format), QStringLiteral("--outdir"),
             path(QStringLiteral("lo")), path(QStringLiteral("roster.xlsx"))},
            testsupport::ProcessOptions().timeout(180000));
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
    }
    m_libreOffice = true;
}

void TestCheckWorkbook::rows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("record"); // 0 is the header
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("notes");

    struct Case {
        const char *tag;
        int record;
        const char *number;
        const char *verdict;
        const char *notes = "";
    };
    // The number column as each cell kind reads, and its verdict.
    const Case cases[] = {
        {"text", 1, "11010519491231002X", "有效"},
        {"18 digits stored as a number", 2, "1.10105194912310E+17", "被表格软件改为数字",
         "表格软件留下的数字为110105194912310000，末3位已丢失，请核对原件"},
        {"15 digits stored as a number", 3, "110105491231002", "有效（15位已升级）"},
        {"text, lowercase x", 4, "11010519491231002x", "校验码应为大写X"},
        {"after an empty row", 5, "110105194912310020", "校验码错误", "校验码应为X"},
        {"a line break in the cell", 6, "1101051949\n1231002X", "位数错误"},
        {"no number (the row is as wide as the header)", 7, "", "空白"},
    };
    for (const char *file : {"roster.xlsx", "lo/roster.xlsx", "lo/roster.xls"}) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", file, c.tag) << QString::fromLatin1(file) << c.record << QString::fromUtf8(c.number)
                                                 << QString::fromUtf8(c.verdict) << QString::fromUtf8(c.notes);
    }
}

// Each row of the sheet is one record, the number column read by what its
// cell holds, and the verdict is the deep check's.
void TestCheckWorkbook::rows()
{
    QFETCH(QString, file);
    QFETCH(int, record);
    QFETCH(QString, number);
    QFETCH(QString, verdict);
    QFETCH(QString, notes);
    if (file.startsWith(u"lo/") && !m_libreOffice)
        QSKIP("soffice is not installed (Debian's libreoffice-calc-nogui, scripts/setup-debian.sh)");

    const Result r = check({path(file), QStringLiteral("-o"), QStringLiteral("-")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QStringList> records = csvRecords(r.out);
    QCOMPARE(records.size(), 8);
    QCOMPARE(records.first().mid(0, 2), (QStringList{"姓名", "身份证号"}));
    QCOMPARE(records.first().value(5), QStringLiteral("核验结果"));
    QCOMPARE(records.at(record).value(1), number);
    QCOMPARE(records.at(record).value(5), verdict);
    QCOMPARE(records.at(record).value(11), notes);
    // Every record has the input's four columns and the appended ones.
    for (const QStringList &fields : records)
        QCOMPARE(fields.size(), records.first().size());
}

// The checked workbook keeps the input's types, stores numbers shaped like
// identity numbers as text, freezes and filters the header, fills the rows
// not valid, and counts in 汇总: all as openpyxl reads it.
void TestCheckWorkbook::checkedWorkbook()
{
    const QString out = path(QStringLiteral("checked.xlsx"));
    const Result r = check({path(QStringLiteral("roster.xlsx")), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const Result read = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                {QStringLiteral(CHECK_FIXTURES "/read_checked.py"), out});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    const QJsonObject book = QJsonDocument::fromJson(read.out).object();
    QCOMPARE(book.value(u"sheets").toArray(), (QJsonArray{"名单", "汇总"}));

    const QJsonObject sheet = book.value(u"名单").toObject();
    QCOMPARE(sheet.value(u"freeze").toString(), QStringLiteral("A2"));
    QCOMPARE(sheet.value(u"filter").toString(), QStringLiteral("A1:P9"));
    const QJsonArray rows = sheet.value(u"rows").toArray();
    QCOMPARE(rows.size(), 9);
    const auto cell = [&](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    const auto value = [&](int row, int column) { return cell(row, column).at(0); };
    const auto type = [&](int row, int column) { return cell(row, column).at(1).toString(); };
    const auto filled = [&](int row) { return !cell(row, 0).at(2).isNull(); };
    const auto format = [&](int row, int column) { return cell(row, column).at(3).toString(); };

    QCOMPARE(value(0, 5).toString(), QStringLiteral("核验结果"));
    QVERIFY(!filled(0));
    // Row 2: text, a date, a boolean; valid, not filled.
    QCOMPARE(value(1, 1).toString(), QStringLiteral("11010519491231002X"));
    QCOMPARE(type(1, 2), QStringLiteral("d"));
    QCOMPARE(value(1, 2).toString(), QStringLiteral("1949-12-31"));
    QCOMPARE(type(1, 3), QStringLiteral("b"));
    QCOMPARE(value(1, 3).toBool(), true);
    QCOMPARE(value(1, 5).toString(), QStringLiteral("有效"));
    QVERIFY(!filled(1));
    // 出生日期 appended as a date in the format of the sheet's dates, 年龄 as a number.
    QCOMPARE(value(0, 9).toString(), QStringLiteral("出生日期"));
    QCOMPARE(type(1, 9), QStringLiteral("d"));
    QCOMPARE(value(1, 9).toString(), QStringLiteral("1949-12-31"));
    QCOMPARE(format(1, 9), format(1, 2));
    QCOMPARE(value(0, 15).toString(), QStringLiteral("年龄"));
    QCOMPARE(type(1, 15), QStringLiteral("n"));
    QCOMPARE(value(1, 15).toInt(), 76);
    // Row 3: the 18-digit number kept as the digits that survived, as text.
    QCOMPARE(type(2, 1), QStringLiteral("s"));
    QCOMPARE(value(2, 1).toString(), QStringLiteral("110105194912310000"));
    QCOMPARE(value(2, 5).toString(), QStringLiteral("被表格软件改为数字"));
    QVERIFY(filled(2));
    // No birth date and no age: empty cells.
    QVERIFY(value(2, 9).isNull());
    QVERIFY(value(2, 15).isNull());
    // Row 4: the 15-digit number as text too; a valid old number.
    QCOMPARE(type(3, 1), QStringLiteral("s"));
    QCOMPARE(value(3, 1).toString(), QStringLiteral("110105491231002"));
    QCOMPARE(value(3, 4).toString(), QStringLiteral("11010519491231002X"));
    QVERIFY(!filled(3));
    // Row 6, empty in the input, stays empty; row 8 is the input's row 8,
    // where a number stays a number.
    for (const QJsonValue &c : rows.at(5).toArray())
        QVERIFY(c.toArray().at(0).isNull());
    QCOMPARE(value(7, 0).toString(), QStringLiteral("周八"));
    QCOMPARE(type(7, 2), QStringLiteral("n"));
    QCOMPARE(value(7, 2).toDouble(), 3.5);
    // The number column and 18位号码 show an 18-character number whole.
    const QJsonObject widths = sheet.value(u"widths").toObject();
    QVERIFY2(widths.value(u"B").toDouble() >= 18 && widths.value(u"E").toDouble() >= 18,
             QJsonDocument(widths).toJson().constData());

    QHash<QString, int> counts;
    const QJsonArray summaryRows = book.value(u"汇总").toObject().value(u"rows").toArray();
    for (const QJsonValue &row : summaryRows)
        counts.insert(row.toArray().at(0).toArray().at(0).toString(), row.toArray().at(1).toArray().at(0).toInt());
    // What was read comes first, a line of text without a count.
    QVERIFY(!summaryRows.isEmpty());
    QCOMPARE(summaryRows.first().toArray().at(0).toArray().at(0).toString(),
             QStringLiteral("已核对：工作表“名单”，第 B 列“身份证号”，表头在第 1 行"));
    QVERIFY(summaryRows.first().toArray().at(1).toArray().at(0).isNull());
    QCOMPARE(counts.value(QStringLiteral("行数")), 7);
    QCOMPARE(counts.value(QStringLiteral("有效")), 1);
    QCOMPARE(counts.value(QStringLiteral("有效（15位已升级）")), 1);
    QCOMPARE(counts.value(QStringLiteral("被表格软件改为数字")), 1);
    QCOMPARE(counts.value(QStringLiteral("空白")), 1);
    QCOMPARE(counts.value(QStringLiteral("居民身份证")), 4);
    // 王五's 15 digits and 赵六's lower-case x are 张三 again; 赵六's
    // 出生日期 cell holds text that is no date.
    QCOMPARE(counts.value(QStringLiteral("重复行")), 2);
    QCOMPARE(counts.value(QStringLiteral("重复出现的人")), 1);
    QCOMPARE(counts.value(QStringLiteral("性别或出生日期不符")), 0);
    QCOMPARE(counts.value(QStringLiteral("无法识别的性别或日期")), 1);
}

// 与第N行重复 names the sheet row, not the line of the text the sheet is read
// as (empty rows are not read); date cells are held against the number.
void TestCheckWorkbook::repeatsNameTheSheetRow()
{
    const Result r = check({path(QStringLiteral("repeats.xlsx")), QStringLiteral("-o"), QStringLiteral("-"),
                            QStringLiteral("--age-on=2025-06-30")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QStringList> records = csvRecords(r.out);
    QCOMPARE(records.size(), 5);
    QCOMPARE(records.first().mid(records.first().size() - 3), (QStringList{"重复", "核对", "年龄"}));
    const auto tail = [&](int record) { return records.at(record).mid(records.at(record).size() - 3); };
    QCOMPARE(tail(1), (QStringList{"", "", "75"}));
    QCOMPARE(tail(2), (QStringList{"与第4行重复", "出生日期不符：号码为1949-12-31", "75"}));
    QCOMPARE(tail(3), (QStringList{"与第4行重复", "性别不符：号码为女", "75"}));
    QCOMPARE(tail(4), (QStringList{"", "", ""}));
    QVERIFY2(r.err.contains(QStringLiteral("重复行\t2\n重复出现的人\t1\n性别或出生日期不符\t2\n")), qPrintable(r.err));
}

void TestCheckWorkbook::rowsKeepTheirPlaces_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("repeats");      // rows naming an earlier row
    QTest::addColumn<bool>("libreOffice"); // read back from LibreOffice's CSV of the output

    QTest::newRow("workbook with empty rows") << "repeats.xlsx" << 2 << false;
    QTest::newRow("workbook with empty rows, through LibreOffice") << "repeats.xlsx" << 2 << true;
    QTest::newRow("CSV with blank lines") << "repeats.csv" << 2 << false;
}

// Every row of the checked workbook is the input's row of that number,
// empty rows included, so the row 与第N行重复 names holds the same person.
void TestCheckWorkbook::rowsKeepTheirPlaces()
{
    QFETCH(QString, input);
    QFETCH(int, repeats);
    QFETCH(bool, libreOffice);
    if (libreOffice && !m_libreOffice)
        QSKIP("soffice is not installed (Debian's libreoffice-calc-nogui, scripts/setup-debian.sh)");

    const QString out = path(QStringLiteral("placed.xlsx"));
    const Result r = check({path(input), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QList<QStringList> rows;
    if (libreOffice) {
        const QString csvDir = path(QStringLiteral("lo-csv"));
        const Result converted = testsupport::runProcess(m_soffice,
                                                         {QStringLiteral("-env:UserInstallation=") + m_profile,
                                                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                                          QStringLiteral("--outdir"), csvDir, out},
                                                         testsupport::ProcessOptions().timeout(180000));
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
        rows = csvRecords(testsupport::readFile(csvDir + QStringLiteral("/placed.csv")));
    } else {
        rows = sheetText(out);
    }
    const QList<QStringList> inputRows =
        input.endsWith(u".csv") ? csvRecords(testsupport::readFile(path(input))) : sheetText(path(input));
    QVERIFY(!inputRows.isEmpty());
    QCOMPARE(rows.size(), inputRows.size());

    const qsizetype columns = inputRows.first().size();
    const auto padded = [&](QStringList cells) {
        cells = cells.mid(0, columns);
        while (cells.size() < columns)
            cells << QString();
        return cells;
    };
    for (qsizetype row = 0; row < rows.size(); ++row)
        QCOMPARE(padded(rows.at(row)), padded(inputRows.at(row)));

    const qsizetype number = rows.first().indexOf(QStringLiteral("18位号码"));
    const qsizetype repeat = rows.first().indexOf(QStringLiteral("重复"));
    QVERIFY(number >= columns && repeat > number);
    const QRegularExpression names(QStringLiteral("^与第(\\d+)行重复$"));
    int found = 0;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QRegularExpressionMatch m = names.match(rows.at(row).value(repeat));
        if (!m.hasMatch())
            continue;
        ++found;
        const qsizetype named = m.captured(1).toInt() - 1;
        QVERIFY(named >= 1 && named < row);
        QVERIFY(!rows.at(row).value(number).isEmpty());
        QCOMPARE(rows.at(named).value(number), rows.at(row).value(number));
    }
    QCOMPARE(found, repeats);
}

// A row wider than the header is reported by its sheet row and its extra
// cells follow the appended columns; the rows after it keep their own width,
// their empty cells past the header dropped, and are not reported.
// Two sheets of numbers, the second with more: it is checked, and the
// first is named with the option that chooses it.
void TestCheckWorkbook::closeSheetNamed()
{
    const Result r = check({path(QStringLiteral("two-lists.xlsx")), QStringLiteral("--summary")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.err.split(u'\n');
    QCOMPARE(lines.mid(0, 2),
             (QStringList{QStringLiteral("已核对：工作表“新名单”，第 A 列“身份证号”，表头在第 1 行"),
                          QStringLiteral("工作表“旧名单”也有号码，可用 --sheet 指定")}));
    QVERIFY2(r.outText().startsWith(QStringLiteral("行数\t4\n")), qPrintable(r.outText()));
}

void TestCheckWorkbook::wideRowsStandAlone()
{
    const Result r = check({path(QStringLiteral("wide.xlsx")), QStringLiteral("-o"), QStringLiteral("-")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QStringList> records = csvRecords(r.out);
    QCOMPARE(records.size(), 5);
    const qsizetype width = records.first().size();
    QCOMPARE(records.first().value(3), QStringLiteral("核验结果"));
    for (int record : {1, 3, 4}) {
        QCOMPARE(records.at(record).size(), width);
        QCOMPARE(records.at(record).value(3), QStringLiteral("有效"));
    }
    QCOMPARE(records.at(2).mid(0, width).value(3), QStringLiteral("有效"));
    QCOMPARE(records.at(2).mid(width), (QStringList{"多", "", "余"}));
    const QStringList lines = r.err.split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("已核对：工作表“名单”，第 B 列“身份证号”，表头在第 1 行"));
    QCOMPARE(lines.at(1),
             QStringLiteral("quvexa-check: %1 (sheet \"名单\"):3: 比表头多出字段，多出的字段已放在核对列之后")
                 .arg(path(QStringLiteral("wide.xlsx"))));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("行数\t4")), qPrintable(r.err));
}

// A checked workbook of the rows needing attention only: each row written
// keeps its own typed cells and its sheet row (the rows left out take theirs
// with them, and leave their rows empty); the header keeps its own.
void TestCheckWorkbook::onlyProblemsKeepTheirCells()
{
    const QString out = path(QStringLiteral("problems.xlsx"));
    const Result r =
        check({path(QStringLiteral("repeats.xlsx")), QStringLiteral("--only-problems"), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const Result read = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                {QStringLiteral(CHECK_FIXTURES "/read_checked.py"), out});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    const QJsonArray rows =
        QJsonDocument::fromJson(read.out).object().value(u"名单").toObject().value(u"rows").toArray();
    QCOMPARE(rows.size(), 8);
    const auto value = [&](int row, int column) { return rows.at(row).toArray().at(column).toArray().at(0); };
    const auto type = [&](int row, int column) { return rows.at(row).toArray().at(column).toArray().at(1); };
    QCOMPARE(value(0, 0).toString(), QStringLiteral("姓名"));
    QCOMPARE(value(0, 3).toString(), QStringLiteral("出生日期"));
    // 甲 (row 4) is valid and repeats no one: left out, as are the empty rows.
    for (int row = 1; row < 4; ++row) {
        for (const QJsonValue &c : rows.at(row).toArray())
            QVERIFY(c.toArray().at(0).isNull());
    }
    const int sheetRows[] = {5, 7, 8};
    const QStringList names{"乙", "丙", "丁"};
    const QStringList dates{"1949-12-30", "1949-12-31", "2000-01-01"};
    for (int i = 0; i < 3; ++i) {
        const int row = sheetRows[i] - 1;
        QCOMPARE(value(row, 0).toString(), names.at(i));
        QCOMPARE(type(row, 3).toString(), QStringLiteral("d"));
        QCOMPARE(value(row, 3).toString(), dates.at(i));
    }
    QCOMPARE(value(4, 13).toString(), QStringLiteral("与第4行重复"));
}

// A CSV list written as a workbook: a quote inside a field (12" screen) or a
// quoted field with a line break keeps each row its own sheet row.
void TestCheckWorkbook::quotesInsideFieldsKeepTheRows()
{
    const QString in = path(QStringLiteral("quotes.csv"));
    QVERIFY(testsupport::writeFile(in,
                                   "名称,身份证号码\n12\" screen,11010519491231002X\n\"a\nb\",110105491231002\n"
                                   "abc,11010519491231002X\n"));
    const QString out = path(QStringLiteral("quotes.xlsx"));
    const Result r = check({in, QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const Result read = testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON),
                                                {QStringLiteral(CHECK_FIXTURES "/read_checked.py"), out});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    const QJsonObject book = QJsonDocument::fromJson(read.out).object();
    const QJsonArray rows =
        book.value(book.value(u"sheets").toArray().at(0).toString()).toObject().value(u"rows").toArray();
    QCOMPARE(rows.size(), 4);
    const auto value = [&](int row, int column) { return rows.at(row).toArray().at(column).toArray().at(0); };
    const QStringList names{"12\" screen", "a\nb", "abc"};
    const QStringList verdicts{"有效", "有效（15位已升级）", "有效"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.at(i + 1).toArray().size(), 14);
        QCOMPARE(value(i + 1, 0).toString(), names.at(i));
        QCOMPARE(value(i + 1, 3).toString(), verdicts.at(i));
    }
}

void TestCheckWorkbook::sheetChoice_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstCell"); // of the output, or a part of the message

    QTest::newRow("first sheet with numbers") << QStringList{} << 0 << "姓名";
    QTest::newRow("by name") << QStringList{"--sheet=名单"} << 0 << "姓名";
    QTest::newRow("by number") << QStringList{"--sheet", "2"} << 0 << "姓名";
    QTest::newRow("unknown name") << QStringList{"--sheet=名册"} << 1 << "no sheet named \"名册\"";
    QTest::newRow("empty name") << QStringList{"--sheet="} << 2 << "--sheet";
}

void TestCheckWorkbook::sheetChoice()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, firstCell);

    const Result r = check(options + QStringList{path(QStringLiteral("roster.xlsx"))});
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 0)
        QCOMPARE(csvRecords(r.out).value(0).value(0), firstCell);
    else
        QVERIFY2(r.err.contains(firstCell), qPrintable(r.err));
}

void TestCheckWorkbook::notAList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a file make_rosters.py wrote
    QTest::addColumn<QString>("what");

    QTest::newRow("a Word document") << "notes.docx" << QByteArray() << "not a workbook";
    QTest::newRow("a zip named .csv") << "list.csv" << QByteArray("PK\x05\x06" + QByteArray(18, '\0'))
                                      << "a zip archive, not a workbook";
    QTest::newRow("a PDF") << "list.txt" << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") << "not a list";
    QTest::newRow("binary") << "list.csv" << QByteArray("\x01\x02\x00\x00\x7F\x00\x10", 7) << "not a list";
    // "-": the bytes come on standard input.
    QTest::newRow("a workbook on standard input")
        << "-" << QByteArray("PK\x03\x04" + QByteArray(60, '\0')) << "give its name instead of standard input";
    QTest::newRow("a PDF on standard input") << "-" << QByteArray("%PDF-1.4\n") << "not a list";
}

// A file that is no list fails with what it is, and nothing is written.
void TestCheckWorkbook::notAList()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);

    const bool fromStdin = name == u"-";
    if (!bytes.isEmpty() && !fromStdin)
        QVERIFY(testsupport::writeFile(path(name), bytes));
    const QString out = path(QStringLiteral("out.csv"));
    const Result r =
        check({fromStdin ? name : path(name), QStringLiteral("-o"), out}, fromStdin ? bytes : QByteArray());
    QCOMPARE(r.exitCode, 1);
    const QString shown = fromStdin ? QStringLiteral("<stdin>") : name;
    QVERIFY2(r.err.contains(shown + QStringLiteral(": ")) && r.err.contains(what), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestCheckWorkbook)
#include "tst_checkworkbook.moc"
