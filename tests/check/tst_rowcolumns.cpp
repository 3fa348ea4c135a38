// The appended columns: the header row holds the column table's headers in
// its order, each column's writer puts its value at the table's place, and
// the collector tells an output that asks which written rows need attention.

#include "listcheck/check/chunkchecker.h"
#include "listcheck/check/columns.h"
#include "listcheck/output/output.h"
#include "listcheck/run/markedrows.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using identity::Language;
using listcheck::Column;

Q_DECLARE_METATYPE(identity::Language)

namespace {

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
    QStringList out(QString{});
    bool quoted = false;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const QChar c = record.at(i);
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
    bool open(const listcheck::ListLayout &) override { return true; }
    bool write(const char *data, std::size_t size) override
    {
        text.append(data, size);
        return true;
    }
    bool skip(std::size_t count) override
    {
        skipped += count;
        return true;
    }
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

class TestRowColumns : public QObject {
    Q_OBJECT

private slots:
    void headerHoldsTheTable_data();
    void headerHoldsTheTable();
    void eachColumnInItsPlace_data();
    void eachColumnInItsPlace();
    void attentionToTheOutput_data();
    void attentionToTheOutput();
};

void TestRowColumns::headerHoldsTheTable_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("appended");
    QTest::newRow("Chinese") << Language::Chinese
                             << "18位号码,核验结果,省,市,县,出生日期,性别,备注,证件类型,重复,核对,年龄";
    QTest::newRow("English") << Language::English
                             << "number18,verdict,province,city,county,birth_date,sex,notes,doc_type,duplicate,"
                                "cross_check,age";
}

void TestRowColumns::headerHoldsTheTable()
{
    QFETCH(Language, language);
    QFETCH(QString, appended);
    const QByteArray header = listcheck::annotatedHeader("身份证号码", context(language));
    QCOMPARE(QString::fromUtf8(header), QStringLiteral("身份证号码,") + appended + u'\n');
    const QStringList names = fields(QString::fromUtf8(header.chopped(1))).mid(1);
    QCOMPARE(names.size(), qsizetype(listcheck::kColumnCount));
    for (std::size_t i = 0; i < listcheck::kColumnCount; ++i) {
        const std::string_view name = listcheck::columnHeader(listcheck::kColumns[i], language);
        QCOMPARE(names.at(qsizetype(i)), QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
}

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
    QTest::newRow("a look-alike") << QByteArray("A123456(3)") << Language::English << "other-document" << QString()
                                  << QString() << QString() << "hong-kong-id" << QString();
    QTest::newRow("the old card") << QByteArray("USA310068052712") << Language::Chinese << "有效" << QString()
                                  << QString() << "国籍：美国；仅核对国籍代码"
                                  << "外国人永久居留身份证（旧版）" << QString();
    QTest::newRow("blank") << QByteArray() << Language::Chinese << "空白" << QString() << QString() << QString()
                           << "未识别" << QString();
}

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
    QVERIFY(at(Column::Duplicate).isEmpty()); // the collector's
    // The 重复 field's place is where the collector splices its text in.
    const std::string &text = result.out;
    const std::size_t splice = result.marks.at(0).splice;
    QCOMPARE(text.substr(splice, 1), std::string(","));
    QCOMPARE(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(splice), ','),
             std::ptrdiff_t(1 + listcheck::columnIndex(Column::Duplicate)));
}

void TestRowColumns::attentionToTheOutput_data()
{
    QTest::addColumn<bool>("onlyProblems");
    QTest::addColumn<QList<bool>>("attention");
    QTest::addColumn<int>("skipped");
    QTest::newRow("every row") << false << QList<bool>{false, true, false, true, true, false} << 0;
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
    const listcheck::ChunkResult result = check(rows, context(Language::Chinese));
    QCOMPARE(result.marks.size(), std::size_t(6));
    listcheck::MarkedRows marked(false, onlyProblems, Language::Chinese, listcheck::Encoding::Utf8, {}, 0);
    Recorder output;
    QVERIFY(marked.take(result, 0, &output));
    QCOMPARE(QList<bool>(output.attention.begin(), output.attention.end()), attention);
    QCOMPARE(output.skipped, std::size_t(skipped));
    QCOMPARE(std::count(output.text.begin(), output.text.end(), '\n'), std::ptrdiff_t(attention.size()));
}

QTEST_APPLESS_MAIN(TestRowColumns)
#include "tst_rowcolumns.moc"
