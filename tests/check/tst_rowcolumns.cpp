// The appended columns: the header row holds the column table's headers in
// its order, each column's writer puts its value at the table's place, and
// the collector tells an output that asks which written rows need attention.

#include "listcheck/check/chunkchecker.h"
#include "listcheck/check/columns.h"
#include "listcheck/output/output.h"
#include "listcheck/run/markedrows.h"

#include <QTest>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using identity::Language;
using listcheck::Column;
using listcheck::RowProblem;

// Registering these enums as metatypes lets them be QTest data columns, so addColumn and QFETCH
// can carry a language and a RowProblem; the Problems alias below does the same for whole lists of
// problems.
Q_DECLARE_METATYPE(identity::Language)
Q_DECLARE_METATYPE(listcheck::RowProblem)

using Problems = QList<RowProblem>;

namespace {

// Builds the base context each test starts from: a comma-delimited list with a header row, the
// number in field 0 of a one-field layout, and "\n" line ends. Row marks are on so results carry
// the splice offsets and attention flags the tests read. Callers override the layout's columns and
// column for wider rows.
listcheck::CheckContext context(Language language)
{
    listcheck::CheckContext cx;
    cx.layout.delimiter = ',';
    cx.layout.header = true;
    cx.layout.column = 0;
    cx.layout.columns = 1;
    cx.layout.lineEnd = "\n";
    cx.today = 20250630;
    cx.ageOn = 20250630;
    cx.language = language;
    cx.rowMarks = true;
    return cx;
}

// The fields of one CSV record, unquoted.
QStringList fields(const QString &record)
{
    // Starts with one empty field, so an empty record gives one empty field and each unquoted
    // comma adds one. Unlike records(), any quote toggles quoting wherever it stands, and line
    // breaks get no special handling; callers chop the trailing newline first.
    QStringList out(QString{});
    bool quoted = false;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const QChar c = record.at(i);
        // Inside quotes, a doubled quote gives one literal quote and skips the second, so "a""b"
        // reads as a"b.
        if (quoted && c == u'"' && i + 1 < record.size() && record.at(i + 1) == u'"')
            out.last() += record.at(++i);
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            out.append(QString());
        else
            out.last() += c;
    }
    return out;
}

// The records of CSV text as a CSV reader reads them: a quote opens a
// quoted field only first in its field.
QList<QStringList> records(const QString &text)
{
    // A record is appended only when its '\n' is reached, so text that does not end in a newline
    // drops its last record; the splice check below appends one for this reason.
    QList<QStringList> out;
    // Each record starts with one empty field, as fields() does, so a line with no commas still
    // yields one field.
    QStringList record(QString{});
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field is one literal quote; a single quote ends the
            // quoting, and the rest of the field is read as plain characters.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                record.last() += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                record.last() += c;
        } else if (c == u'"' && fieldStart) {
            // A quote opens quoting only at the start of a field. A quote later in a field falls
            // through to the last branch and is kept as a literal character.
            quoted = true;
        } else if (c == u',') {
            // The new field starts empty. The continue skips the line that clears fieldStart, so a
            // quote right after the comma still opens a quoted field.
            record.append(QString());
            fieldStart = true;
            continue;
        } else if (c == u'\n') {
            // A newline ends the record only outside quotes; inside quotes the first branch keeps
            // it as part of the field, as a CSV reader does.
            out.append(record);
            record = QStringList(QString{});
            fieldStart = true;
            continue;
        } else {
            record.last() += c;
        }
        // Reached after any character kept or any quote that opened or closed quoting, so only a
        // comma or a newline starts a new field.
        fieldStart = false;
    }
    return out;
}

// Runs checkChunk over all of the given bytes with a fresh result and a scratch string that lives
// only for this call. Callers end every row with '\n', the layout's line end.
listcheck::ChunkResult check(const QByteArray &rows, const listcheck::CheckContext &cx)
{
    listcheck::ChunkResult result;
    std::string scratch;
    listcheck::checkChunk(rows.constData(), static_cast<std::size_t>(rows.size()), cx, &result, scratch);
    return result;
}

// An output that keeps what the collector gives it.
class Recorder final : public listcheck::Output {
public:
    // Accepts any layout and never fails, so the collector's output path is limited to the calls
    // recorded below.
    bool open(const listcheck::ListLayout &) override { return true; }
    bool write(const char *data, std::size_t size) override
    {
        // Keeps every written byte in call order; the attention test counts its newlines to learn
        // how many rows were written.
        text.append(data, size);
        return true;
    }
    bool skip(std::size_t count) override
    {
        // Adds up the counts the collector passes for what it leaves out; the attention test
        // compares the total with the rows not written.
        skipped += count;
        return true;
    }
    // Answering true makes the collector call rowAttention for each row it writes, and attention
    // keeps those answers in order.
    bool wantsRowAttention() const override { return true; }
    void rowAttention(bool needed) override { attention.push_back(needed); }
    bool commit() override { return true; }
    void cancel() override {}
    const listcheck::Problem &failure() const override { return m_failure; }

    std::string text;
    std::vector<bool> attention;
    std::size_t skipped = 0;

private:
    listcheck::Problem m_failure;
};

} // namespace

// Each test slot reads its rows from the matching _data slot.
class TestRowColumns : public QObject {
    Q_OBJECT

private slots:
    void headerHoldsTheTable_data();
    void headerHoldsTheTable();
    void eachColumnInItsPlace_data();
    void eachColumnInItsPlace();
    void attentionToTheOutput_data();
    void attentionToTheOutput();
    void rareRows_data();
    void rareRows();
};

void TestRowColumns::headerHoldsTheTable_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("appended");
    // The appended header names in each language, in the column table's order, joined by the
    // delimiter.
    QTest::newRow("Chinese") << Language::Chinese
                             << "18位号码,核验结果,省,市,县,出生日期,性别,备注,证件类型,重复,核对,年龄";
    QTest::newRow("English") << Language::English
                             << "number18,verdict,province,city,county,birth_date,sex,notes,doc_type,duplicate,"
                                "cross_check,age";
}

// The header must be the original cell, a comma, the appended names and '\n'. The names are then
// checked one by one against columnHeader for each entry of kColumns, so the header follows the
// table's order and holds exactly kColumnCount names.
void TestRowColumns::headerHoldsTheTable()
{
    QFETCH(Language, language);
    QFETCH(QString, appended);
    const QByteArray header = listcheck::annotatedHeader("身份证号码", context(language));
    QCOMPARE(QString::fromUtf8(header), QStringLiteral("身份证号码,") + appended + u'\n');
    // chopped(1) drops the '\n' and mid(1) drops the original header cell, leaving only the
    // appended names.
    const QStringList names = fields(QString::fromUtf8(header.chopped(1))).mid(1);
    QCOMPARE(names.size(), qsizetype(listcheck::kColumnCount));
    for (std::size_t i = 0; i < listcheck::kColumnCount; ++i) {
        const std::string_view name = listcheck::columnHeader(listcheck::kColumns[i], language);
        QCOMPARE(names.at(qsizetype(i)), QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
}

// Each row gives the single field of a one-column list and the appended values expected for it; an
// empty string means that column is left empty.
void TestRowColumns::eachColumnInItsPlace_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("birthDate");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("age");
    QTest::newRow("valid") << QByteArray("11010519491231002X") << Language::Chinese << "有效"
                           << "1949-12-31"
                           << "女" << QString() << "居民身份证"
                           << "75";
    QTest::newRow("upgraded, English") << QByteArray("110105491231002") << Language::English << "valid-upgraded"
                                       << "1949-12-31"
                                       << "female" << QString() << "resident-id"
                                       << "75";
    // The leading space is trimmed before the check and reported in the notes; a lower-case x has
    // its own verdict.
    QTest::newRow("trimmed, lower-case x") << QByteArray(" 11010519491231002x") << Language::English << "lowercase-x"
                                           << "1949-12-31"
                                           << "female"
                                           << "trimmed"
                                           << "resident-id"
                                           << "75";
    // No number: no birth date, sex or age is given for it.
    QTest::newRow("wrong check character") << QByteArray("110105194912310021") << Language::Chinese << "校验码错误"
                                           << QString() << QString() << "校验码应为X"
                                           << "居民身份证" << QString();
    // A number of another document gets its own verdict and type, and no birth date, sex or age.
    QTest::newRow("a look-alike") << QByteArray("A123456(3)") << Language::English << "other-document" << QString()
                                  << QString() << QString() << "hong-kong-id" << QString();
    QTest::newRow("the old card") << QByteArray("USA310068052712") << Language::Chinese << "有效" << QString()
                                  << QString() << "国籍：美国；仅核对国籍代码"
                                  << "外国人永久居留身份证（旧版）" << QString();
    // An empty row still produces a full set of appended columns, with a verdict and a type of its
    // own.
    QTest::newRow("blank") << QByteArray() << Language::Chinese << "空白" << QString() << QString() << QString()
                           << "未识别" << QString();
}

// One row is checked and the written line is split into its own field plus kColumnCount appended
// ones. Values are looked up through columnIndex, so the test holds even if the table order
// changes.
void TestRowColumns::eachColumnInItsPlace()
{
    QFETCH(QByteArray, row);
    QFETCH(Language, language);
    QFETCH(QString, verdict);
    QFETCH(QString, birthDate);
    QFETCH(QString, sex);
    QFETCH(QString, notes);
    QFETCH(QString, type);
    QFETCH(QString, age);
    const listcheck::ChunkResult result = check(row + '\n', context(language));
    QCOMPARE(result.rows, qint64(1));
    const QString out = QString::fromStdString(result.out);
    QVERIFY(out.endsWith(u'\n'));
    const QStringList all = fields(out.chopped(1));
    QCOMPARE(all.size(), qsizetype(1 + listcheck::kColumnCount));
    const QStringList appended = all.mid(1);
    const auto at = [&](Column column) { return appended.at(qsizetype(listcheck::columnIndex(column))); };
    QCOMPARE(at(Column::Verdict), verdict);
    QCOMPARE(at(Column::BirthDate), birthDate);
    QCOMPARE(at(Column::Sex), sex);
    QCOMPARE(at(Column::Notes), notes);
    QCOMPARE(at(Column::DocType), type);
    QCOMPARE(at(Column::Age), age);
    // The checker leaves the duplicate column empty in every row.
    QVERIFY(at(Column::Duplicate).isEmpty()); // the collector's
    // The 重复 field's place is where the collector splices its text in.
    const std::string &text = result.out;
    // splice must be a comma with exactly 1 + columnIndex(Duplicate) commas before it: one after
    // the row's own field and one before each appended field up to the duplicate one. It therefore
    // sits at the end of the empty duplicate field, where inserted text lands inside that field.
    const std::size_t splice = result.marks.at(0).splice;
    QCOMPARE(text.substr(splice, 1), std::string(","));
    QCOMPARE(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(splice), ','),
             std::ptrdiff_t(1 + listcheck::columnIndex(Column::Duplicate)));
}

// The rows of the test below, in order: valid, wrong check character, upgraded 15 digits,
// look-alike, masked, old card. The attention expected for each row written, and the skip total
// the output should see.
void TestRowColumns::attentionToTheOutput_data()
{
    QTest::addColumn<bool>("onlyProblems");
    QTest::addColumn<QList<bool>>("attention");
    QTest::addColumn<int>("skipped");
    QTest::newRow("every row") << false << QList<bool>{false, true, false, true, true, false} << 0;
    // With only problems on, just the three rows needing attention are written; the other three go
    // to skip.
    QTest::newRow("only problems") << true << QList<bool>{true, true, true} << 3;
}

// Told per row written, in order, from the typed outcome: a look-alike and a
// masked number need attention though their reading may be valid.
void TestRowColumns::attentionToTheOutput()
{
    QFETCH(bool, onlyProblems);
    QFETCH(QList<bool>, attention);
    QFETCH(int, skipped);
    const QByteArray rows = "11010519491231002X\n"
                            "110105194912310021\n"
                            "110105491231002\n"
                            "A123456(3)\n"
                            "110105********002X\n"
                            "USA310068052712\n";
    // All six rows go through one chunk, which must yield one mark per row.
    const listcheck::ChunkResult result = check(rows, context(Language::Chinese));
    QCOMPARE(result.marks.size(), std::size_t(6));
    // Only the only-problems flag changes between the two data rows; everything else passed to the
    // collector is fixed.
    listcheck::MarkedRows marked(false, onlyProblems, Language::Chinese, listcheck::Encoding::Utf8, {}, 0);
    Recorder output;
    // take must succeed with the Recorder as its output. The attention answers must match row for
    // row. The newline count equals the number of answers, so rowAttention is called once per row
    // written and never for a skipped one.
    QVERIFY(marked.take(result, 0, &output));
    QCOMPARE(QList<bool>(output.attention.begin(), output.attention.end()), attention);
    QCOMPARE(output.skipped, std::size_t(skipped));
    QCOMPARE(std::count(output.text.begin(), output.text.end(), '\n'), std::ptrdiff_t(attention.size()));
}

// Rows whose width, quoting, bytes or content differ from their header. Each row states the
// written fields before and after the appended columns, three appended values, the problems
// reported in order, and whether it is a total row or a sheet row.
void TestRowColumns::rareRows_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("columns");         // the header's
    QTest::addColumn<int>("column");          // the number's
    QTest::addColumn<QStringList>("own");     // the record's fields before the appended columns
    QTest::addColumn<QStringList>("surplus"); // and after them
    QTest::addColumn<QString>("number18");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<Problems>("problems");
    QTest::addColumn<bool>("total"); // not checked, counted apart, not needing attention
    QTest::addColumn<bool>("sheet"); // a sheet's rows, which end at their last cell that shows anything

    const QString x = QStringLiteral("11010519491231002X");
    const QString fffd = QStringLiteral("\uFFFD");
    // Without extra arguments a row expects no problems, no total row, English text and ordinary
    // CSV rows.
    const auto row = [](const char *name, const QByteArray &text, int columns, int column, const QStringList &own,
                        const QStringList &surplus, const QString &number18, const QString &verdict,
                        const QString &notes, const Problems &problems = {}, bool total = false,
                        Language language = Language::English, bool sheet = false) {
        QTest::newRow(name) << text << language << columns << column << own << surplus << number18 << verdict << notes
                            << problems << total << sheet;
    };

    // As wide as the header, narrower, wider.
    row("as wide as the header", "11010519491231002X,a", 2, 0, {x, "a"}, {}, x, "valid", "");
    // A row narrower than its header is padded with empty fields up to the header's width before
    // the appended columns begin.
    row("narrower: padded", "11010519491231002X", 3, 0, {x, "", ""}, {}, x, "valid", "");
    // When the row ends before the number's column, the number is taken as blank and MissingColumn
    // is reported. A sheet row with the same cells, below, reports nothing, because a sheet's row
    // may end early.
    row("narrower than the number's column", "a", 2, 1, {"a", ""}, {}, "", "blank", "missing column",
        {RowProblem::MissingColumn});
    row("a sheet's row ending before the number's column: its cell is empty", "a", 2, 1, {"a", ""}, {}, "", "blank", "",
        {}, false, Language::English, true);
    // Extra fields are moved after the appended columns and reported. When the extras are all
    // empty, as in the next row, they are still moved but nothing is reported.
    row("wider: the extra fields after the appended columns", "11010519491231002X,a,b,c", 2, 0, {x, "a"}, {"b", "c"}, x,
        "valid", "extra fields after the check columns", {RowProblem::ExtraFields});
    row("wider by empty fields only: moved, not reported", "11010519491231002X,a,,", 2, 0, {x, "a"}, {"", ""}, x,
        "valid", "");
    row("an empty quoted extra field is empty", "11010519491231002X,a,\"\"", 2, 0, {x, "a"}, {""}, x, "valid", "");
    // The quoted extra field keeps its comma and its line break through writing; records() reads
    // it back as one field.
    row("quoted extra field with the delimiter and a line break", "a,11010519491231002X,\"b,\nc\",d", 2, 1, {"a", x},
        {"b,\nc", "d"}, x, "valid", "extra fields after the check columns", {RowProblem::ExtraFields});
    // An unterminated quote is written so that a CSV reader gets the quote and the comma back as
    // plain text in one field. The notes give the problems in the order they are reported, joined
    // by "; ".
    row("stray quote in an extra field", "11010519491231002X,a,\"b,c", 2, 0, {x, "a"}, {"\"b,c"}, x, "valid",
        "unterminated quote; extra fields after the check columns",
        {RowProblem::UnterminatedQuote, RowProblem::ExtraFields});
    // A byte that cannot be decoded is written as U+FFFD.
    row("undecodable byte in an extra field", "11010519491231002X,a,\xFF", 2, 0, {x, "a"}, {fffd}, x, "valid",
        "undecodable bytes; extra fields after the check columns", {RowProblem::Undecodable, RowProblem::ExtraFields});
    row("wider, in Chinese", "11010519491231002X,a,b", 2, 0, {x, "a"}, {"b"}, x, "有效", "多出的字段在核对列之后",
        {RowProblem::ExtraFields}, false, Language::Chinese);

    // NUL bytes: written as U+FFFD, the row checked as it stands.
    row("NUL in another field", QByteArray("11010519491231002X,a\0b", 22), 2, 0, {x, "a" + fffd + "b"}, {}, x, "valid",
        "NUL byte", {RowProblem::NulByte});
    // Here the NUL makes the number field 19 characters, so the number gets bad-length and no
    // 18-digit form, while the byte is still written as U+FFFD.
    row("NUL in the number", QByteArray("11010519491231002X\0,a", 21), 2, 0, {x + fffd, "a"}, {}, "", "bad-length",
        "NUL byte", {RowProblem::NulByte});
    row("NUL in an extra field", QByteArray("11010519491231002X,a,\0", 22), 2, 0, {x, "a"}, {fffd}, x, "valid",
        "NUL byte; extra fields after the check columns", {RowProblem::NulByte, RowProblem::ExtraFields});

    // ="…": the number inside is checked, the row written as it came.
    row("text formula, quoted", "\"=\"\"11010519491231002X\"\"\",a", 2, 0, {"=\"" + x + "\"", "a"}, {}, x, "valid",
        "read from the text formula =\"…\"");
    row("text formula, unquoted", "=\"11010519491231002X\",a", 2, 0, {"=\"" + x + "\"", "a"}, {}, x, "valid",
        "read from the text formula =\"…\"");
    // The note for the formula comes first, then the note for the check character, joined by "; ".
    row("text formula, wrong check character inside", "=\"110105194912310021\"", 1, 0, {"=\"110105194912310021\""}, {},
        "", "bad-check", "read from the text formula =\"…\"; check character should be X");
    row("text formula in Chinese", "=\"110105491231002\"", 1, 0, {"=\"110105491231002\""}, {}, x, "有效（15位已升级）",
        "按文本公式 =\"…\" 读出", {}, false, Language::Chinese);

    // Blanks inside: the verdict stands, the note gives the number without them.
    row("spaces inside", "110105 19491231 002X", 1, 0, {"110105 19491231 002X"}, {}, "", "bad-length",
        "without the spaces: 11010519491231002X");
    row("ideographic spaces inside, in Chinese", "110105\u300019491231\u3000002X", 1, 0,
        {QStringLiteral("110105\u300019491231\u3000002X")}, {}, "", "位数错误", "去掉空格后为11010519491231002X", {},
        false, Language::Chinese);
    row("no-break space and tab, 15 digits", "110105\u00A0491231\t002", 1, 0,
        {QStringLiteral("110105\u00A0491231\t002")}, {}, "", "bad-length", "without the spaces: 110105491231002");
    row("a blank standing for a digit: no note", "11010519491231 02X", 1, 0, {"11010519491231 02X"}, {}, "",
        "bad-character", "");
    row("not valid without the spaces either: no note", "110105 194912310021", 1, 0, {"110105 194912310021"}, {}, "",
        "bad-length", "");
    // Leading and trailing blanks alone are trimmed: the number passes and the only note is the
    // trim.
    row("trimmed only: no note", " 11010519491231002X ", 1, 0, {" 11010519491231002X "}, {}, x, "valid", "trimmed");

    // Total rows: no number, a cell naming the total.
    row("total row", ",合计,100", 3, 0, {"", "合计", "100"}, {}, "", "total-row", "", {}, true);
    row("total row in Chinese, blanks and a colon", ",合 计：,100", 3, 0, {"", "合 计：", "100"}, {}, "",
        "合计行（未核对）", "", {}, true, Language::Chinese);
    row("total row, a dash for the number", "—,总计:,100", 3, 0, {"—", "总计:", "100"}, {}, "", "total-row", "", {},
        true);
    row("subtotal, quoted, short row: no missing column", "\"小计\"", 3, 1, {"小计", "", ""}, {}, "", "total-row", "",
        {}, true);
    // The extra field of a total row is still moved and reported.
    row("total row wider than the header", ",合计,100,7", 3, 0, {"", "合计", "100"}, {"7"}, "", "total-row",
        "extra fields after the check columns", {RowProblem::ExtraFields}, true);
    // Digits in the number field make the row an ordinary checked row even when another cell holds
    // a total word; a word with more text after it, in the next row, does not count as a total
    // word.
    row("digits in the number field: checked", "123,合计", 2, 0, {"123", "合计"}, {}, "", "bad-length", "");
    row("no total word: checked", ",合计金额", 2, 0, {"", "合计金额"}, {}, "", "blank", "");
}

// The rows that are not as their header: each field where a CSV reader and
// the checked workbook look for it, the row's problems, notes and counts.
void TestRowColumns::rareRows()
{
    QFETCH(QByteArray, row);
    QFETCH(Language, language);
    QFETCH(int, columns);
    QFETCH(int, column);
    QFETCH(QStringList, own);
    QFETCH(QStringList, surplus);
    QFETCH(QString, number18);
    QFETCH(QString, verdict);
    QFETCH(QString, notes);
    QFETCH(Problems, problems);
    QFETCH(bool, total);
    QFETCH(bool, sheet);

    // Each data row sets the layout width and the number's column. Duplicates are on, so the zero
    // key expected of total rows is tested in that mode too.
    listcheck::CheckContext cx = context(language);
    cx.sheetRows = sheet;
    cx.layout.columns = columns;
    cx.layout.column = column;
    cx.duplicates = true;
    // Every row is checked twice, with scalarScan off and on, and both scans must meet the same
    // expectations.
    for (bool scalar : {false, true}) {
        cx.scalarScan = scalar;
        const listcheck::ChunkResult result = check(row + '\n', cx);
        QCOMPARE(result.rows, qint64(1));
        // The output is read back with CSV reader rules, so quoted commas and line breaks stay
        // inside their fields. It must hold exactly one record.
        const QList<QStringList> written = records(QString::fromStdString(result.out));
        QCOMPARE(written.size(), qsizetype(1));
        const QStringList &fields = written.first();
        // The written width is the header's width plus kColumnCount plus the moved extra fields,
        // whatever the row's own width was.
        QCOMPARE(fields.size(), qsizetype(columns) + qsizetype(listcheck::kColumnCount) + surplus.size());
        QCOMPARE(fields.mid(0, columns), own);
        QCOMPARE(fields.mid(columns + qsizetype(listcheck::kColumnCount)), surplus);
        const QStringList appended = fields.mid(columns, qsizetype(listcheck::kColumnCount));
        const auto at = [&](Column c) { return appended.at(qsizetype(listcheck::columnIndex(c))); };
        QCOMPARE(at(Column::Number18), number18);
        QCOMPARE(at(Column::Verdict), verdict);
        QCOMPARE(at(Column::Notes), notes);

        QList<RowProblem> reported;
        for (const listcheck::ChunkResult::Problem &p : result.problems) {
            QCOMPARE(p.line, qint64(1));
            reported.append(p.problem);
        }
        QCOMPARE(reported, problems);

        // A total row is in no verdict's count nor any type's, and has
        // nothing else but its word: no number, no type, no key.
        const qint64 counted = std::accumulate(result.counts.begin(), result.counts.end(), qint64(0));
        const qint64 typed = std::accumulate(result.types.begin(), result.types.end(), qint64(0));
        QCOMPARE(result.totalRows, qint64(total ? 1 : 0));
        QCOMPARE(counted, qint64(total ? 0 : 1));
        QCOMPARE(typed, counted);
        // Besides being left out of the counts, a total row needs no attention, is not flagged,
        // has a zero key and leaves every derived column empty.
        const listcheck::RowMark &mark = result.marks.at(0);
        if (total) {
            QVERIFY(!mark.attention);
            QVERIFY(!mark.flagged);
            QCOMPARE(mark.key, std::uint64_t(0));
            for (Column c : {Column::BirthDate, Column::Sex, Column::DocType, Column::Age})
                QVERIFY(at(c).isEmpty());
        }
        // The 重复 field's place is still where the collector splices.
        const std::string before = result.out.substr(0, mark.splice);
        QCOMPARE(result.out.substr(mark.splice, 1), std::string(","));
        QCOMPARE(records(QString::fromStdString(before) + u'\n').first().size(),
                 qsizetype(columns) + qsizetype(listcheck::columnIndex(Column::Duplicate)) + 1);

        // Counting only: the same counts and problems.
        listcheck::CheckContext counting = cx;
        // With writing off, the counts, total rows and number of problems must match the writing
        // run.
        counting.write = false;
        const listcheck::ChunkResult counts = check(row + '\n', counting);
        QCOMPARE(counts.counts, result.counts);
        QCOMPARE(counts.totalRows, result.totalRows);
        QCOMPARE(counts.problems.size(), result.problems.size());
    }
}

// The tests need no QApplication object.
QTEST_APPLESS_MAIN(TestRowColumns)
#include "tst_rowcolumns.moc"
