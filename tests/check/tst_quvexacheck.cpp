// quvexa-check end to end: the program run with QProcess on small lists,
// against a region database written by the writer.

#include "tests/support/cityfixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// UTF-8 byte order mark. Every expected UTF-8 output begins with it, even when the input had none.
// The expected GB 18030 output under --encoding gb18030 carries no mark.
const QByteArray kBom = "\xEF\xBB\xBF";
// Twelve headings appended after the input's own header. The leading comma joins them to the last
// input heading. Tests that index from a record's end rely on this order: 年龄 is last, 核对 second
// from the end, 核验结果 eleventh from the end.
const QByteArray kHeaderZh = ",18位号码,核验结果,省,市,县,出生日期,性别,备注,证件类型,重复,核对,年龄";
// The columns appended for the numbers the cases use, up to the type, with a note.
QByteArray beijingX(const QByteArray &note = {})
{
    // Nine of the appended columns, from 18位号码 to 证件类型. The caller's note goes into 备注. The
    // leading comma joins them after the row's own last field, and after() supplies the remaining
    // three.
    return ",11010519491231002X,有效,北京市,市辖区,朝阳区,1949-12-31,女," + note + ",居民身份证";
}
// Same columns as beijingX, with the verdict for a 15-digit number such as 110105491231002. It
// upgrades to the same 18-digit number, so the region and date columns are the same.
QByteArray upgradedX(const QByteArray &note = {})
{
    return ",11010519491231002X,有效（15位已升级）,北京市,市辖区,朝阳区,1949-12-31,女," + note + ",居民身份证";
}
// Note-free forms. documents_data drops the leading comma with mid(1), because documents() writes
// that comma itself.
const QByteArray kBeijingX = beijingX();
const QByteArray kUpgradedX = upgradedX();

// The columns after the notes: 重复, 核对 (empty here) and 年龄, the ages
// counted on the day kAgeOn gives, so that no expected row depends on the
// calendar.
QByteArray after(const QByteArray &duplicate = {}, const QByteArray &age = "75")
{
    // Builds the last three columns. For example, after("与第2行重复") gives ",与第2行重复,,75". after({},
    // {}) gives ",,," for rows whose number yields no birth date.
    return "," + duplicate + ",," + age;
}
// Fixed day for ages. A birth on 1949-12-31 counts 75 here, because the 76th birthday falls after
// 30 June. 1980-01-01 counts 45.
const QStringList kAgeOn = {QStringLiteral("--age-on"), QStringLiteral("2025-06-30")};

using Result = testsupport::ProcessResult;

// Re-encodes UTF-8 source text as GB 18030 bytes. Used for inputs in that encoding, and for the
// expected output when --encoding gb18030 is passed.
QByteArray gb18030(const QByteArray &utf8) { return QStringEncoder("GB18030")(QString::fromUtf8(utf8)); }

} // namespace

// QTest runs these private slots after initTestCase. Each xxx_data slot fills the rows that QFETCH
// reads in the slot of the same name, and the test runs once per row. All slots share the database
// and the temporary folder set up at the start.
class TestQuvexaCheck : public QObject {
    Q_OBJECT

private slots:
    // Writes the region database every other test passes with --db. It must succeed before any
    // test runs.
    void initTestCase();
    void annotated_data();
    void annotated();
    void documents_data();
    void documents();
    void brokenRows();
    void rareRows_data();
    void rareRows();
    void csvShapes_data();
    void csvShapes();
    void badColumn_data();
    void badColumn();
    void outputFailures_data();
    void outputFailures();
    void layouts_data();
    void layouts();
    void encodingFromFirstNonAscii();
    void emptyFile();
    void standardStreams();
    void summaryCounts();
    void outputIsInputRefused();
    void outputToPipeWrittenInPlace();
    void targetUntouchedAfterFailure_data();
    void targetUntouchedAfterFailure();
    void usageErrors_data();
    void usageErrors();
    void versionAndHelp();
    void manyChunks();

private:
    // Runs the program under test with the given arguments and standard input bytes. It runs
    // inside m_dir, so relative paths resolve there.
    Result run(const QStringList &args, const QByteArray &stdinData = QByteArray());
    // Writes bytes to a file in m_dir and returns its path, or an empty string when writing fails.
    QString writeInput(const QString &name, const QByteArray &bytes);

    // Holds the database, the inputs and the outputs. Tests reuse file names, so each write
    // replaces the previous case's file.
    QTemporaryDir m_dir;
    // Path of the database written in initTestCase.
    QString m_db;
};

void TestQuvexaCheck::initTestCase()
{
    // Without a usable folder, neither the database nor any input can be written.
    QVERIFY(m_dir.isValid());
    using jet::Cell;
    // Turns a UTF-8 literal into a Cell. Rows that need a null name pass std::nullopt instead.
    const auto t = [](const char *s) -> Cell { return QString::fromUtf8(s); };
    // 110105 appears twice, and the expected rows show 朝阳区. 120101 has a null name, which gives an
    // empty 县 column for Tianjin numbers. 130101 is absent, which yields the unknown-region
    // verdict. The two 8x0000 rows supply the names for Hong Kong and Macao permits.
    const testsupport::CityRows rows{
        {t("110000"), t("北京市")},         {t("110100"), t("市辖区")},
        {t("110105"), t("朝阳区")},         {t("110105"), t("第二行")}, // the first row wins
        {t("120000"), t("天津市")},         {t("120100"), t("市辖区")},
        {t("120101"), std::nullopt}, // known, without a name
        {t("810000"), t("香港特别行政区")}, {t("820000"), t("澳门特别行政区")}};
    m_db = m_dir.filePath(QStringLiteral("sfzq6.mdb"));
    QString error;
    // Writes a Jet4 database. On failure the writer's message becomes the test failure text.
    QVERIFY2(testsupport::writeCityDatabase(m_db, rows, {}, jet::Version::Jet4, &error), qPrintable(error));
}

Result TestQuvexaCheck::run(const QStringList &args, const QByteArray &stdinData)
{
    // QUVEXA_CHECK_BIN is the program's path, supplied by the build as a string literal.
    return testsupport::runProcess(QStringLiteral(QUVEXA_CHECK_BIN), args,
                                   testsupport::ProcessOptions().stdinBytes(stdinData).inDirectory(m_dir.path()));
}

QString TestQuvexaCheck::writeInput(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    // An empty path on failure lets the program's own error surface instead of a wrong comparison.
    return testsupport::writeFile(path, bytes) ? path : QString();
}

void TestQuvexaCheck::annotated_data()
{
    // Raw input bytes, extra command-line options, and the exact bytes expected in the output
    // file.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("quotes, embedded comma and line break, header by name")
        << QByteArray("姓名,身份证号码,地址\r\n\"张, 三\",11010519491231002X,\"北京\r\n朝阳\"\r\n"
                      "李四,\"110105491231002\",\"说\"\"好\"\"\"\r\n")
        << QStringList()
        << kBom + "姓名,身份证号码,地址" + kHeaderZh + "\r\n\"张, 三\",11010519491231002X,\"北京\r\n朝阳\"" + kBeijingX
            + after() + "\r\n李四,\"110105491231002\",\"说\"\"好\"\"\"" + kUpgradedX + after("与第2行重复") + "\r\n";

    // An existing BOM is not doubled. The semicolon delimiter and LF endings carry into the
    // appended columns. A lower-case x gets its own verdict, while 18位号码 shows the number with an
    // upper-case X.
    QTest::newRow("BOM, semicolons, LF, English header name, lower-case x")
        << kBom + "ID Number;name\n11010519491231002x;a\n"
        << QStringList()
        << kBom
            + "ID Number;name;18位号码;核验结果;省;市;县;出生日期;性别;备注;证件类型;重复;核对;年龄\n"
              "11010519491231002x;a;11010519491231002X;校验码应为大写X;北京市;市辖区;朝阳区;1949-12-31;女;;"
              "居民身份证;;;75\n";

    QTest::newRow("column by content, no header, trimmed and full-width")
        << QByteArray("张三,\t11010519491231002X \n李四,１１０１０５４９１２３１００２\n") << QStringList()
        << kBom + "张三,\t11010519491231002X " + beijingX("已去除首尾空白") + after()
            + "\n李四,１１０１０５４９１２３１００２" + upgradedX("已转换全角字符") + after("与第1行重复") + "\n";

    // With --lang en, verdicts, sex and type are English, while region names stay as the database
    // holds them. A blank line still yields a row. 130101 is missing from the database, and 120101
    // has no name, so 县 is empty. The input's last line has no newline, but the output ends it
    // with one.
    QTest::newRow("plain lines, English")
        << QByteArray("11010519491231002X\n\n1.10105E+17\n130101198001010022\n120101198001010012")
        << QStringList{QStringLiteral("--lang"), QStringLiteral("en")}
        << kBom
            + "11010519491231002X,11010519491231002X,valid,北京市,市辖区,朝阳区,1949-12-31,female,,resident-id,,,75\n"
              ",,blank,,,,,,,unrecognised,,,\n"
              "1.10105E+17,,spreadsheet-damaged,,,,,,the spreadsheet left 110105000000000000; the last 12 digits "
              "lost; check the original,unrecognised,,,\n"
              "130101198001010022,130101198001010022,unknown-region,,,,1980-01-01,female,,resident-id,,,45\n"
              "120101198001010012,120101198001010012,valid,天津市,市辖区,,1980-01-01,male,,resident-id,,,45\n";

    // --today 2024-06-30 makes the 2024-07-01 birth date lie in the future. The age is still
    // counted on --age-on: 2025-06-30 is one day short of a year, so the age is 0. A wrong check
    // character empties the number and region columns and puts the expected character in the note.
    QTest::newRow("tab, column by number, future date, bad check")
        << QByteArray("a\tb\n1\t110105202407010015\n2\t110105194912310021\n")
        << QStringList{QStringLiteral("--column"), QStringLiteral("2"), QStringLiteral("--today"),
                       QStringLiteral("2024-06-30")}
        << kBom
            + "a\tb\t18位号码\t核验结果\t省\t市\t县\t出生日期\t性别\t备注\t证件类型\t重复\t核对\t年龄\n"
              "1\t110105202407010015\t110105202407010015\t出生日期晚于今天\t北京市\t市辖区\t朝阳区\t2024-07-01\t男\t"
              "\t居民身份证\t\t\t0\n"
              "2\t110105194912310021\t\t校验码错误\t\t\t\t\t\t校验码应为X\t居民身份证\t\t\t\n";

    // GB 18030 input is detected without any option, and the output is still UTF-8 with a BOM.
    QTest::newRow("GB 18030 in, UTF-8 out")
        << gb18030("身份证号码,姓名\r\n11010519491231002X,张三\r\n") << QStringList()
        << kBom + "身份证号码,姓名" + kHeaderZh + "\r\n11010519491231002X,张三" + kBeijingX + after() + "\r\n";

    // Naming the encoding makes the output use it too, and no BOM is written.
    QTest::newRow("GB 18030 in and out with --encoding")
        << gb18030("身份证号码,姓名\r\n11010519491231002X,张三\r\n")
        << QStringList{QStringLiteral("--encoding"), QStringLiteral("gb18030")}
        << gb18030("身份证号码,姓名" + kHeaderZh + "\r\n11010519491231002X,张三" + kBeijingX + after() + "\r\n");

    // The row has two fields under a three-field header, so an empty field is added. The appended
    // columns then start under their headings.
    QTest::newRow("column by name, a shorter row padded")
        << QByteArray("备注,证件号码,x\n甲,11010519491231002X\n")
        << QStringList{QStringLiteral("--column"), QStringLiteral("证件号码")}
        << kBom + "备注,证件号码,x" + kHeaderZh + "\n甲,11010519491231002X," + kBeijingX + after() + "\n";

    // The row's own 性别 and 出生日期 columns are found by heading and compared with the number. 男
    // against a female number, and 1949年11月 against 1949-12-31, each fill 核对 with the difference.
    QTest::newRow("own sex and birth-date columns found by header")
        << QByteArray("姓名,性别,出生日期,身份证号码\n张,男,1949-12-31,11010519491231002X\n"
                      "李,女,1949年11月,110105491231002\n")
        << QStringList()
        << kBom + "姓名,性别,出生日期,身份证号码" + kHeaderZh + "\n张,男,1949-12-31,11010519491231002X" + kBeijingX
            + ",,性别不符：号码为女,75\n李,女,1949年11月,110105491231002" + kUpgradedX
            + ",与第2行重复,出生日期不符：号码为1949-12-31,75\n";

    // With no header, --sex-column=2 names the sex column by number. F agrees with the number and
    // M does not. --no-duplicates leaves 重复 empty although both rows hold the same number.
    QTest::newRow("sex column by number, no duplicates, ages on another day")
        << QByteArray("11010519491231002X,F\n11010519491231002X,M\n")
        << QStringList{QStringLiteral("--sex-column=2"), QStringLiteral("--no-duplicates"), QStringLiteral("--age-on"),
                       QStringLiteral("2024-12-31")}
        << kBom + "11010519491231002X,F" + kBeijingX + ",,,74\n11010519491231002X,M" + kBeijingX
            + ",,性别不符：号码为女,74\n";

    // The row's own 男 differs from the number, but --no-cross-check leaves 核对 empty.
    QTest::newRow("no cross-check") << QByteArray("性别,身份证号码\n男,11010519491231002X\n")
                                    << QStringList{QStringLiteral("--no-cross-check")}
                                    << kBom + "性别,身份证号码" + kHeaderZh + "\n男,11010519491231002X" + kBeijingX
            + after() + "\n";
}

void TestQuvexaCheck::annotated()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);

    const QString in = writeInput(QStringLiteral("in.csv"), input);
    const QString out = m_dir.filePath(QStringLiteral("out.csv"));
    // Options come after kAgeOn, so a case can pass its own --age-on.
    const Result r = run(QStringList{in, QStringLiteral("-o"), out, QStringLiteral("--db"), m_db} + kAgeOn + options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // With -o given, nothing goes to standard output.
    QVERIFY(r.out.isEmpty());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
}

void TestQuvexaCheck::documents_data()
{
    // One identity number placed in the second column of a two-column list.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("columns"); // appended after the number, without the leading delimiter

    // Check characters by MOD 11-2 (permits, 2023 card), the Hong Kong
    // card's mod 11, Taiwan's mod 10 and the credit code's MOD 31.
    QTest::newRow("HK permit") << QByteArray("810000198706120037")
                               << QByteArray("810000198706120037,有效,香港特别行政区,,,1987-06-12,男,,港澳居民居住证");
    QTest::newRow("Macao permit") << QByteArray(
        "820000198801010022") << QByteArray("820000198801010022,有效,澳门特别行政区,,,1988-01-01,女,,港澳居民居住证");
    QTest::newRow("Taiwan permit") << QByteArray("830000197608150047")
                                   << QByteArray("830000197608150047,有效,台湾,,,1976-08-15,女,,台湾居民居住证");
    // A wrong check character empties 18位号码, the region and the date. The note gives the right
    // character.
    QTest::newRow("Taiwan permit, wrong check")
        << QByteArray("830000197608150048") << QByteArray(",校验码错误,,,,,,校验码应为7,台湾居民居住证");
    // An impossible day keeps the number, region and sex but leaves 出生日期 empty, and the verdict
    // names the date.
    QTest::newRow("Taiwan permit, 30 February")
        << QByteArray("830000197602300059") << QByteArray("830000197602300059,出生日期无效,台湾,,,,男,,台湾居民居住证");
    // documents() passes --today 2025-06-30, so a 2099 date lies in the future.
    QTest::newRow("Taiwan permit, future date")
        << QByteArray("830000209901010057")
        << QByteArray("830000209901010057,出生日期晚于今天,台湾,,,2099-01-01,男,,台湾居民居住证");
    // The test database has no 32 row, yet the province column is filled, so the name comes from
    // the program itself. Sex stays empty, and the nationality goes into the note.
    QTest::newRow("2023 card")
        << QByteArray("932398198501010011")
        << QByteArray("932398198501010011,有效,江苏省,,,1985-01-01,,国籍：哈萨克斯坦,外国人永久居留身份证");
    QTest::newRow("2023 card, wrong check")
        << QByteArray("932398198501010012")
        << QByteArray(",校验码错误,,,,,,校验码应为1；国籍：哈萨克斯坦,外国人永久居留身份证");
    QTest::newRow("2023 card, 30 February")
        << QByteArray("932398198502300010")
        << QByteArray("932398198502300010,出生日期无效,江苏省,,,,,国籍：哈萨克斯坦,外国人永久居留身份证");
    // An unknown nationality code still yields a birth date and an age. The note shows the raw
    // code.
    QTest::newRow("2023 card, unknown nationality")
        << QByteArray("932999198501010010")
        << QByteArray("932999198501010010,国籍代码未知,江苏省,,,1985-01-01,,国籍代码：999,外国人永久居留身份证");
    // The province column is empty, and the code given is reported in the note next to the
    // nationality.
    QTest::newRow("2023 card, unknown province")
        << QByteArray("999398198501010019")
        << QByteArray("999398198501010019,地区代码未知,,,,1985-01-01,,国籍：哈萨克斯坦；受理省份代码：99,"
                      "外国人永久居留身份证");
    // Old-style permanent-residence numbers are checked only for their nationality code. The
    // verdict is 有效, but no region, date or sex is filled.
    QTest::newRow("old card") << QByteArray("USA310068052712")
                              << QByteArray(",有效,,,,,,国籍：美国；仅核对国籍代码,外国人永久居留身份证（旧版）");
    // Hong Kong identity cards are recognised and their check character verified. A correct one
    // gets 其他证件, not 有效.
    QTest::newRow("HK ID") << QByteArray("A123456(3)") << QByteArray(",其他证件,,,,,,,香港身份证");
    QTest::newRow("HK ID, wrong check") << QByteArray("A123456(4)")
                                        << QByteArray(",校验码错误,,,,,,校验码应为3,香港身份证");
    QTest::newRow("Taiwan ID") << QByteArray("A123456789") << QByteArray(",其他证件,,,,,,,台湾身份证");
    QTest::newRow("HK/Macao travel permit")
        << QByteArray("H1234567801") << QByteArray(",其他证件,,,,,,,港澳居民来往内地通行证");
    QTest::newRow("credit code") << QByteArray("91350100M000100Y43") << QByteArray(",其他证件,,,,,,,统一社会信用代码");
    // A masked number gets its own verdict. The note shows the visible digits.
    QTest::newRow("masked") << QByteArray("110105********002X")
                            << QByteArray(",已打码,,,,,,可见：地区代码110105,居民身份证");
    // A letter O where a digit belongs is reported with the number it would be if read as 0.
    QTest::newRow("O for 0") << QByteArray("11O10519491231002X")
                             << QByteArray(",含非法字符,,,,,,疑为数字0：11010519491231002X,居民身份证");
    QTest::newRow("stray letter, as before")
        << QByteArray("1101051949123A002X") << QByteArray(",含非法字符,,,,,,,未识别");
    // The citizen number gives the same columns as in annotated().
    QTest::newRow("citizen number, as before") << QByteArray("11010519491231002X") << kBeijingX.mid(1);
}

void TestQuvexaCheck::documents()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, columns);
    // Written with CR LF, which the expected output keeps.
    const QString in = writeInput(QStringLiteral("documents.csv"), "姓名,证件号码\r\n张三," + number + "\r\n");
    // With no --age-on, the expected ages are counted on the --today date.
    const Result r = run({in, QStringLiteral("--db"), m_db, QStringLiteral("--today"), QStringLiteral("2025-06-30")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // 年龄 on 2025-06-30 where the number gives a birth date (a right check
    // character and a real day); no repeats, no own sex or date columns.
    static const QHash<QByteArray, QByteArray> kAges = {{"HK permit", "38"},
                                                        {"Macao permit", "37"},
                                                        {"Taiwan permit", "48"},
                                                        {"2023 card", "40"},
                                                        {"2023 card, unknown nationality", "40"},
                                                        {"2023 card, unknown province", "40"},
                                                        {"citizen number, as before", "75"}};
    // Cases missing from kAges get an empty value, so their 年龄 column is expected empty.
    const QByteArray age = kAges.value(QByteArray(QTest::currentDataTag()));
    QCOMPARE(r.out,
             kBom + "姓名,证件号码" + kHeaderZh + "\r\n张三," + number + "," + columns + after({}, age) + "\r\n");
}

void TestQuvexaCheck::brokenRows()
{
    // Line 3 opens a quote that never closes, line 4 holds a byte sequence
    // that is not UTF-8, line 5 lacks the number's column: all are reported,
    // checked and kept, and the rows after them are read as usual. The
    // stray quote's field is written quoted to the end of its row, the bad
    // byte as U+FFFD, so the output is CSV in UTF-8 throughout.
    const QByteArray input = "备注,身份证号码\n"
                             "a,11010519491231002X\n"
                             "\"open,11010519491231002X\n"
                             "b\xC3\x28,110105491231002\n"
                             "c\n"
                             "d,11010519491231002X\n";
    const QString in = writeInput(QStringLiteral("broken.csv"), input);
    const Result r = run(QStringList{in, QStringLiteral("--db"), m_db} + kAgeOn);
    // Broken rows are reported on standard error but do not make the run fail.
    QCOMPARE(r.exitCode, 0);
    // The unclosed quote is doubled, and the rest of its row is quoted as one field. With the
    // number column missing, the verdict is 空白. The 0xC3 byte becomes U+FFFD, and the row still
    // matches the first number.
    const QByteArray expected = kBom + "备注,身份证号码" + kHeaderZh + "\n" + "a,11010519491231002X" + kBeijingX
        + after() + "\n" + "\"\"\"open,11010519491231002X\",,,空白,,,,,,缺少号码列；引号未闭合,未识别" + after({}, {})
        + "\n" + "b\xEF\xBF\xBD\x28,110105491231002" + upgradedX("含无法解码的字节") + after("与第2行重复") + "\n"
        + "c,,,空白,,,,,,缺少号码列,未识别" + after({}, {}) + "\n" + "d,11010519491231002X" + kBeijingX
        + after("与第2行重复") + "\n";
    QCOMPARE(r.out, expected);
    // Standard error holds one line naming the checked column, then one line per problem, then the
    // counts.
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    QCOMPARE(lines.at(0), QStringLiteral("已核对：第 2 列“身份证号码”，表头在第 1 行"));
    QCOMPARE(lines.mid(1, 4),
             QStringList({QStringLiteral("quvexa-check: %1:3: 引号未闭合，该行到此行末为止").arg(in),
                          QStringLiteral("quvexa-check: %1:3: 缺少号码所在的列").arg(in),
                          QStringLiteral("quvexa-check: %1:4: 含无法解码的字节").arg(in),
                          QStringLiteral("quvexa-check: %1:5: 缺少号码所在的列").arg(in)}));
    // Five rows. a and d are valid, b is upgraded, and the open-quote row and c are blank.
    QCOMPARE(lines.mid(5, 5),
             QStringList({QStringLiteral("行数\t5"), QStringLiteral("合计行（未核对）\t0"), QStringLiteral("有效\t2"),
                          QStringLiteral("有效（15位已升级）\t1"), QStringLiteral("空白\t2")}));
}

void TestQuvexaCheck::rareRows_data()
{
    // Input bytes and the exact expected output.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("reported"); // line: message
    QTest::addColumn<QStringList>("counts");   // some of the counts' lines

    // The number comes first here, so it is the column checked.
    const QByteArray header = "身份证号码,姓名";
    // Under their headings whatever the row's width; the extra fields
    // follow, and are reported unless they are empty.
    QTest::newRow("wider and narrower rows") << header
            + "\n11010519491231002X,张三,多,\"余,下\"\n11010519491231002X,李四,,\n11010519491231002X\n"
              "11010519491231002X,王五\n11010519491231002X,赵六\n"
                                             << kBom + header + kHeaderZh + "\n11010519491231002X,张三"
            + beijingX("多出的字段在核对列之后") + after() + ",多,\"余,下\"\n11010519491231002X,李四" + kBeijingX
            + after() + ",,\n11010519491231002X," + kBeijingX + after() + "\n11010519491231002X,王五" + kBeijingX
            + after() + "\n11010519491231002X,赵六" + kBeijingX + after()
            + "\n" << QStringList{QStringLiteral("2: 比表头多出字段，多出的字段已放在核对列之后")}
                                             << QStringList{QStringLiteral("行数\t5"), QStringLiteral("有效\t5")};
    // Not checked, not counted by verdict, and left empty but for its word.
    const QByteArray totalColumns = ",," + QByteArray("合计行（未核对）") + QByteArray(10, ',');
    // "合 计：" and "总计" rows are counted apart. 总计 has one field, so ",," pads it to the header's
    // three fields before totalColumns.
    QTest::newRow("total rows") << QByteArray("姓名,身份证号码,金额\n张三,11010519491231002X,10\n合 计：,,10\n总计\n")
                                << kBom + "姓名,身份证号码,金额" + kHeaderZh + "\n张三,11010519491231002X,10"
            + kBeijingX + after() + "\n合 计：,,10" + totalColumns + "\n总计,," + totalColumns + "\n"
                                << QStringList{}
                                << QStringList{QStringLiteral("行数\t3"), QStringLiteral("合计行（未核对）\t2"),
                                               QStringLiteral("有效\t1"), QStringLiteral("空白\t0"),
                                               QStringLiteral("位数错误\t0")};
    // The number inside ="…" is checked, the row written as it came; a
    // number with blanks inside keeps its verdict, the note gives it without.
    QTest::newRow("text formula, blanks inside")
        << header + "\n=\"11010519491231002X\",张三\n110105 19491231 002X,李四\n"
        << kBom + header + kHeaderZh + "\n=\"11010519491231002X\",张三" + beijingX("\"按文本公式 =\"\"…\"\" 读出\"")
            + after() + "\n110105 19491231 002X,李四,,位数错误,,,,,,去掉空格后为11010519491231002X,未识别"
            + after({}, {}) + "\n"
        << QStringList{} << QStringList{QStringLiteral("有效\t1"), QStringLiteral("位数错误\t1")};
    // A few NUL bytes in a text file: their rows reported, written with
    // U+FFFD and checked.
    QByteArray withNul = header + "\n";
    QByteArray written = kBom + header + kHeaderZh + "\n";
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "name" + QByteArray::number(i);
        withNul += "11010519491231002X," + name + (i == 3 ? QByteArray(1, '\0') : QByteArray()) + "\n";
        written += "11010519491231002X," + name + (i == 3 ? "\xEF\xBF\xBD" + beijingX("含空字符（NUL）") : kBeijingX)
            + after() + "\n";
    }
    QTest::newRow("a NUL byte in a text file")
        << withNul << written
        << QStringList{QStringLiteral("5: 含空字符（NUL），写出时换为替换字符 U+FFFD，该行照常核对")}
        << QStringList{QStringLiteral("有效\t8")};
}

void TestQuvexaCheck::rareRows()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, reported);
    QFETCH(QStringList, counts);

    const QString in = writeInput(QStringLiteral("rare.csv"), input);
    // --no-duplicates keeps 重复 empty even though every row repeats one number.
    const Result r = run(QStringList{in, QStringLiteral("--db"), m_db, QStringLiteral("--no-duplicates")} + kAgeOn);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, expected);
    // SkipEmptyParts drops the trailing empty string after the final newline.
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList problems;
    for (const QString &line : reported)
        problems.append(QStringLiteral("quvexa-check: %1:%2").arg(in, line));
    // The first line names the checked column, so the reported problems follow it in order.
    QCOMPARE(lines.mid(1, problems.size()), problems); // after what was checked
    // The count lines are only looked up, not placed, so a case can list just some of them.
    for (const QString &count : counts)
        QVERIFY2(lines.contains(count), qPrintable(count));
}

// What Python's csv module reads from a file: one line per record, its
// fields joined by U+001F (a line feed in a field written as \\n).
QStringList readByPython(const QString &path, const QString &encoding)
{
    // The field limit is raised because a test field of about 200 KB exceeds the csv module's
    // default. Line feeds inside fields become backslash-n, so each record fits on one output
    // line. The output is written as UTF-8 bytes, whatever the locale.
    const QString script = QStringLiteral("import csv,sys\n"
                                          "csv.field_size_limit(1 << 30)\n"
                                          "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                          "    for r in csv.reader(f):\n"
                                          "        r = [x.replace('\\n', '\\\\n') for x in r]\n"
                                          "        sys.stdout.buffer.write(('\\x1f'.join(r) + '\\n').encode())\n");
    // QUVEXA_SYSTEM_PYTHON is the interpreter path, supplied by the build.
    const Result r =
        testsupport::runProcess(QStringLiteral(QUVEXA_SYSTEM_PYTHON), {QStringLiteral("-c"), script, path, encoding});
    // On failure, a single record carrying the error is returned, so the caller's record
    // comparison fails and shows it.
    if (r.exitCode != 0)
        return {QStringLiteral("python failed: ") + r.err};
    QStringList records = r.outText().split(QLatin1Char('\n'));
    // Drops the empty string after the final newline.
    records.removeLast();
    return records;
}

void TestQuvexaCheck::csvShapes_data()
{
    QTest::addColumn<QByteArray>("input");
    // Extra command-line options.
    QTest::addColumn<QStringList>("options");
    // Per input row after the header: its first field and its verdict, as
    // Python's csv module reads them from the output, "|" between them.
    QTest::addColumn<QStringList>("rows");
    // Text expected in the 备注 column of at least one row. Empty means no note is required.
    QTest::addColumn<QString>("note"); // in the notes column of some row

    const QByteArray header = "姓名,身份证号码\n";
    // Bare CR endings are still split into records.
    QTest::newRow("CR only (classic Mac)")
        << QByteArray("姓名,身份证号码\r张三,11010519491231002X\r李四,110105491231002\r") << QStringList()
        << QStringList{"张三|有效", "李四|有效（15位已升级）"} << QString();
    // A quoted CR stays inside its field, and Python's reader keeps it there. 王五's empty number
    // gives 空白.
    QTest::newRow("LF, CR LF and CR mixed, quoted CR inside")
        << QByteArray("姓名,身份证号码\r\n\"张\r三\",11010519491231002X\n李四,110105491231002\r王五,\r")
        << QStringList() << QStringList{"张\r三|有效", "李四|有效（15位已升级）", "王五|空白"} << QString();
    // Scientific forms, including a decimal comma inside quotes and a three-digit exponent, are
    // all flagged. 8.10000197102089E+017 keeps 15 significant digits of an 18-digit number, so the
    // note gives 810000197102089000 with the last 3 digits lost.
    QTest::newRow("spreadsheet forms")
        << header + "a,1.10105E+17\nb,1.10105199001011E+17\nc,8.10000197102089E+017\nd,\"8,10000197102089E+017\"\n"
        << QStringList()
        << QStringList{"a|被表格软件改为数字", "b|被表格软件改为数字", "c|被表格软件改为数字", "d|被表格软件改为数字"}
        << QStringLiteral("表格软件留下的数字为810000197102089000，末3位已丢失，请核对原件");
    // The unclosed quote swallows only its own row. Later rows, including a doubled quote inside
    // quotes (丙""), read normally.
    QTest::newRow("stray quote, rows after it read")
        << header
            + "\"甲,11010519491231002X\n乙,11010519491231002X\n\"丙\"\"\",110105491231002\n丁,11010519491231002X\n"
        << QStringList() << QStringList{"\"甲,11010519491231002X|空白", "乙|有效", "丙\"|有效（15位已升级）", "丁|有效"}
        << QStringLiteral("引号未闭合");
    QTest::newRow("stray quote before a quoted field")
        << header + "\"甲,110105491231002\n\"乙\",11010519491231002X\n"
        << QStringList() << QStringList{"\"甲,110105491231002|空白", "乙|有效"} << QStringLiteral("引号未闭合");
    // Two 100000-byte runs joined by a line break inside one quoted field.
    QByteArray longNote = "\"" + QByteArray(100000, 'x') + "\n" + QByteArray(100000, 'y') + "\"";
    QTest::newRow("quoted field of 200 KB with a line break")
        << header + "张三," + "11010519491231002X," + longNote + "\n李四,110105491231002,\n"
        << QStringList() << QStringList{"张三|有效", "李四|有效（15位已升级）"} << QString();
    // A stray byte inside otherwise valid GB 18030 text. It comes out as U+FFFD, and its row is
    // still checked.
    const QByteArray gbRows =
        gb18030("姓名,身份证号码\n张三,11010519491231002X\n李") + "\x81" + gb18030(" 四,110105491231002\n");
    QTest::newRow("GB 18030 with a bad byte: detected, noted on its row")
        << gbRows << QStringList() << QStringList{"张三|有效", QString::fromUtf8("李\uFFFD 四|有效（15位已升级）")}
        << QStringLiteral("含无法解码的字节");
    // The output follows the named encoding, so csvShapes reads it back as GB 18030.
    QTest::newRow("cp936 named") << gb18030("姓名,身份证号码\n张三,11010519491231002X\n")
                                 << QStringList{QStringLiteral("--encoding"), QStringLiteral("cp936")}
                                 << QStringList{"张三|有效"} << QString();
}

void TestQuvexaCheck::csvShapes()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QStringList, rows);
    QFETCH(QString, note);

    const QString in = writeInput(QStringLiteral("shape.csv"), input);
    const QString out = m_dir.filePath(QStringLiteral("shape-out.csv"));
    // Only the cp936 case changes the output encoding. Otherwise utf-8-sig strips the BOM while
    // reading.
    const bool gb = options.contains(QStringLiteral("cp936"));
    // The same input is run with one and three jobs, and both must give the same records.
    for (const char *jobs : {"1", "3"}) {
        const Result r = run(QStringList{in, QStringLiteral("-o"), out, QStringLiteral("--db"), m_db,
                                         QStringLiteral("-j"), QLatin1String(jobs)}
                             + options);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList records = readByPython(out, gb ? QStringLiteral("gb18030") : QStringLiteral("utf-8-sig"));
        // One record for the header plus one per input row.
        QCOMPARE(records.size(), rows.size() + 1);
        // The appended columns stand under their headings in every row,
        // whatever its width.
        const QStringList headings = records.first().split(QChar(0x1f));
        const qsizetype verdictAt = headings.indexOf(QStringLiteral("核验结果"));
        const qsizetype notesAt = headings.indexOf(QStringLiteral("备注"));
        // 核验结果 must lie past the input's own columns, and 备注 after it.
        QVERIFY(verdictAt > 0 && notesAt > verdictAt);
        QStringList got;
        bool noted = note.isEmpty();
        for (qsizetype i = 1; i < records.size(); ++i) {
            const QStringList fields = records.at(i).split(QChar(0x1f));
            // Padding must make every data record at least as wide as the header.
            QVERIFY2(fields.size() >= headings.size(), qPrintable(records.at(i)));
            got << fields.first() + QLatin1Char('|') + fields.at(verdictAt);
            // The note only has to appear in some row.
            noted = noted || fields.at(notesAt).contains(note);
        }
        QCOMPARE(got, rows);
        QVERIFY2(noted, qPrintable(note));
    }
}

void TestQuvexaCheck::badColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("--column 0: columns are counted from 1");
    QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("--column -1: columns are counted from 1");
    // The input has two columns, so 5 is out of range.
    QTest::newRow("past the columns") << QStringLiteral("5")
                                      << QStringLiteral("--column 5: the list has only 2 columns");
    QTest::newRow("unknown name") << QStringLiteral("电话")
                                  << QStringLiteral("no column named \"电话\" in the first rows");
}

void TestQuvexaCheck::badColumn()
{
    QFETCH(QString, column);
    QFETCH(QString, message);
    const QString in = writeInput(QStringLiteral("two-columns.csv"), "姓名,身份证号码\n张三,11010519491231002X\n");
    const QString out = m_dir.filePath(QStringLiteral("bad-column-out.csv"));
    const Result r =
        run({in, QStringLiteral("--db"), m_db, QStringLiteral("-o"), out, QStringLiteral("--column=") + column});
    // Exit code 2 is expected for a column error, and the output file must not be created.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

void TestQuvexaCheck::outputFailures_data()
{
    // The program's failure message, or part of it, for each way of running.
    QTest::addColumn<QString>("shell"); // how the program is run; %1 the program, %2 the input, %3 the database
    QTest::addColumn<QString>("message");

    // /dev/full accepts the open but fails every write with "no space left".
    QTest::newRow("full disk") << QStringLiteral("%1 %2 --db %3 -o /dev/full")
                               << QStringLiteral(
                                      "quvexa-check: /dev/full: the disk is full; the output was not written");
    // ">&-" closes the program's standard output before it starts.
    QTest::newRow("closed standard output")
        << QStringLiteral("%1 %2 --db %3 >&-")
        << QStringLiteral("quvexa-check: <stdout>: standard output is closed; nothing could be written");
    // Appending ".missing" to the input path names a folder that does not exist.
    QTest::newRow("missing folder") << QStringLiteral("%1 %2 --db %3 -o %2.missing/out.csv")
                                    << QStringLiteral(".missing/out.csv: the folder does not exist");
}

void TestQuvexaCheck::outputFailures()
{
    QFETCH(QString, shell);
    QFETCH(QString, message);
    const QString in = writeInput(QStringLiteral("out-failure.csv"), "身份证号码\n11010519491231002X\n");
    const Result r = testsupport::runProcess(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell.arg(QStringLiteral(QUVEXA_CHECK_BIN), in, m_db)});
    // Output failures exit with 1, unlike usage errors, which exit with 2.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestQuvexaCheck::layouts_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    // What standard error says was checked (--lang en), line by line.
    QTest::addColumn<QStringList>("checked");
    // Every output record: a row above the header as Python reads it
    // (fields joined by ","), else its first field and its verdict, "|"
    // between them.
    QTest::addColumn<QStringList>("records");
    // 核对 of the first data row (the row's own sex column found under the
    // header), where the case has one.
    QTest::addColumn<QString>("cross");

    // The citizen number, which is valid in the test database.
    const QByteArray x = "11010519491231002X";
    // The title and unit rows have fewer than twelve fields, so layouts() compares them whole. The
    // row's own 男 column is compared with the number's female sex.
    QTest::newRow("title and unit rows above the header")
        << "2026年职工花名册\n单位：某某局,,,\n序号,姓名,身份证号码,性别\n1,张三," + x
            + ",男\n2,李四,110105491231002,女\n"
        << QStringList() << QStringList{"checked: column 3 \"身份证号码\", header row 3"}
        << QStringList{"2026年职工花名册", "单位：某某局,,,", "序号|verdict", "1|valid", "2|valid-upgraded"}
        << QStringLiteral("sex differs: number says female");
    // The upper header row only groups columns. The checked heading comes from the lower row.
    QTest::newRow("two-row header read by its lower row")
        << ",基本信息,,联系方式\n序号,姓名,身份证号,电话\n1,张三," + x + ",1\n"
        << QStringList() << QStringList{"checked: column 3 \"身份证号\", header row 2"}
        << QStringList{",基本信息,,联系方式", "序号|verdict", "1|valid"} << QString();
    // The heading above stands over an empty cell below, so the column is still found, with header
    // row 2. That row's first field is empty, hence "|verdict".
    QTest::newRow("heading merged down over a two-row header")
        << "序号,身份证号,联系方式,\n,,电话,地址\n1," + x + ",1,x\n"
        << QStringList() << QStringList{"checked: column 2 \"身份证号\", header row 2"}
        << QStringList{"序号,身份证号,联系方式,", "|verdict", "1|valid"} << QString();
    // No heading is known, so the header is taken as the row directly above the first number, not
    // the title.
    QTest::newRow("unknown headings: the row above the numbers, not the title")
        << "人员名单\n号,名\n" + x + ",张三\n"
        << QStringList() << QStringList{"checked: column 1 \"号\", header row 2"}
        << QStringList{"人员名单", "号|verdict", x + "|valid"} << QString();
    // The header is kept even though its first data row has an empty number.
    QTest::newRow("a known heading above a first row without a number")
        << "姓名,证号\n张三,\n李四," + x + "\n"
        << QStringList() << QStringList{"checked: column 2 \"证号\", header row 1"}
        << QStringList{"姓名|verdict", "张三|blank", "李四|valid"} << QString();
    // Unknown headings still count as the header when the row below holds a malformed value.
    QTest::newRow("unknown headings above a first row with a bad number")
        << "名,证号\n张三,abc\n李四," + x + "\n"
        << QStringList() << QStringList{"checked: column 2 \"证号\", header row 1"}
        << QStringList{"名|verdict", "张三|bad-length", "李四|valid"} << QString();
    // Without --header-row 3, the guess would pick another row. The option overrides it.
    QTest::newRow("--header-row where the guess would be wrong")
        << "说明,,\n注意,事项,\n名,证号,备\nA," + x + ",\n"
        << QStringList{QStringLiteral("--header-row"), QStringLiteral("3")}
        << QStringList{"checked: column 2 \"证号\", header row 3"}
        << QStringList{"说明,,", "注意,事项,", "名|verdict", "A|valid"} << QString();
    // No header: both rows are data, and the checked column is reported by number only.
    QTest::newRow("no header") << x + "\n110105491231002\n"
                               << QStringList() << QStringList{"checked: column 1, no header row"}
                               << QStringList{x + "|valid", "110105491231002|valid-upgraded"} << QString();
    // The first column of numbers is checked, and a second line names the other column and the
    // option.
    QTest::newRow("two columns of numbers: the first, and the option named")
        << "甲号,乙号\n" + x + ",110105491231002\n"
        << QStringList()
        << QStringList{"checked: column 1 \"甲号\", header row 1", "column 2 also holds numbers: choose with --column"}
        << QStringList{"甲号|verdict", x + "|valid"} << QString();
    // Quotes around the only field are stripped before checking and kept in the output.
    QTest::newRow("one column of quoted values")
        << "身份证号\n\"" + x + "\"\n\"110105491231002\"\n"
        << QStringList() << QStringList{"checked: column 1 \"身份证号\", header row 1"}
        << QStringList{"身份证号|verdict", x + "|valid", "110105491231002|valid-upgraded"} << QString();
    // A 70000-byte heading makes the first line longer than the program's sample, yet the header
    // is still found.
    QTest::newRow("a first line longer than the sample")
        << "身份证号码," + QByteArray(70000, 'h') + "\n" + x + ",a\n110105491231002,b\n"
        << QStringList() << QStringList{"checked: column 1 \"身份证号码\", header row 1"}
        << QStringList{"身份证号码|verdict", x + "|valid", "110105491231002|valid-upgraded"} << QString();
    // 20000 ten-byte lines, about 200 KB, inside one quoted note.
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "note line\n";
    QTest::newRow("a quoted note with line breaks past the sample")
        << "姓名,身份证号码,备注\n张三," + x + ",\"" + lines + "\"\n李四,110105491231002,\n"
        << QStringList() << QStringList{"checked: column 2 \"身份证号码\", header row 1"}
        << QStringList{"姓名|verdict", "张三|valid", "李四|valid-upgraded"} << QString();
    // With the first row's quote unclosed, the column is chosen from the later rows.
    QTest::newRow("a stray quote in the first row of a list without a header")
        << "\"张三," + x + "\n李四," + x + "\n王五,110105491231002\n"
        << QStringList() << QStringList{"checked: column 2, no header row"}
        << QStringList{"\"张三," + x + "|blank", "李四|valid", "王五|valid-upgraded"} << QString();
    // --column 1 with rows of two fields under a four-field header.
    QTest::newRow("rows shorter than the header")
        << "身份证号码,姓名,备注,电话\n" + x + ",张三\n110105491231002,李四\n"
        << QStringList{QStringLiteral("--column"), QStringLiteral("1")}
        << QStringList{"checked: column 1 \"身份证号码\", header row 1"}
        << QStringList{"身份证号码|verdict", x + "|valid", "110105491231002|valid-upgraded"} << QString();
}

void TestQuvexaCheck::layouts()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, options);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, records);
    QFETCH(QString, cross);

    const QString in = writeInput(QStringLiteral("layout.csv"), input);
    const QString out = m_dir.filePath(QStringLiteral("layout-out.csv"));
    // English output, so checked lines and verdicts match the English strings.
    const Result r = run(QStringList{in, QStringLiteral("-o"), out, QStringLiteral("--db"), m_db,
                                     QStringLiteral("--lang"), QStringLiteral("en")}
                         + options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList errLines = r.err.split(QLatin1Char('\n'));
    // Only the leading lines are compared. Later lines hold the counts.
    QCOMPARE(errLines.mid(0, checked.size()), checked);
    QStringList got;
    QString firstCross;
    bool header = false;
    for (const QString &record : readByPython(out, QStringLiteral("utf-8-sig"))) {
        const QStringList fields = record.split(QChar(0x1f));
        // The appended columns: 核验结果 is the eleventh from the end, 核对
        // the second.
        got << (fields.size() < 12 ? fields.join(QLatin1Char(','))
                                   : fields.first() + QLatin1Char('|') + fields.at(fields.size() - 11));
        // The first wide record is the header, so firstCross is taken from the first wide record
        // after it.
        if (fields.size() >= 12 && header && firstCross.isNull())
            firstCross = fields.at(fields.size() - 2);
        // Set after the check, so the header itself is never read as the first data row.
        header = header || fields.size() >= 12;
    }
    QCOMPARE(got, records);
    // Cases without a cross value skip this comparison.
    if (!cross.isEmpty())
        QCOMPARE(firstCross, cross);
}

// A list whose first rows are ASCII and whose Chinese text comes later, in
// GB 18030: the encoding is decided where the first non-ASCII bytes are.
void TestQuvexaCheck::encodingFromFirstNonAscii()
{
    QByteArray input = "name,id\n";
    // More than 200 KiB of ASCII rows come before any non-ASCII byte.
    while (input.size() < 200 * 1024)
        input += "Zhang San,11010519491231002X\n";
    input += gb18030("张三,11010519491231002X\n");
    const QString in = writeInput(QStringLiteral("late-gb.csv"), input);
    const QString out = m_dir.filePath(QStringLiteral("late-gb-out.csv"));
    const Result r = run({in, QStringLiteral("-o"), out, QStringLiteral("--db"), m_db});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Reading GB 18030 bytes as UTF-8 would have reported undecodable bytes.
    QVERIFY2(!r.err.contains(QStringLiteral("含无法解码的字节")), qPrintable(r.err));
    const QStringList records = readByPython(out, QStringLiteral("utf-8-sig"));
    QVERIFY(!records.isEmpty());
    // The last record reads back as 张三 only if the tail was decoded as GB 18030.
    QCOMPARE(records.last().split(QChar(0x1f)).first(), QStringLiteral("张三"));
}

void TestQuvexaCheck::emptyFile()
{
    // Nothing, and a byte order mark alone.
    for (const QByteArray &bytes : {QByteArray(), kBom}) {
        const QString in = writeInput(QStringLiteral("empty.csv"), bytes);
        const QString out = m_dir.filePath(QStringLiteral("empty-out.csv"));
        const Result r = run({in, QStringLiteral("--db"), m_db, QStringLiteral("-o"), out});
        // An empty input, or a BOM alone, exits with 1 and leaves no output file.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("empty.csv: is empty")), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
}

void TestQuvexaCheck::standardStreams()
{
    // "-" stands for standard input as INPUT and standard output as OUTPUT.
    const Result r =
        run(QStringList{QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--db"), m_db}
                + kAgeOn,
            "身份证号\n11010519491231002X\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, kBom + "身份证号" + kHeaderZh + "\n11010519491231002X" + kBeijingX + after() + "\n");
}

void TestQuvexaCheck::summaryCounts()
{
    // Sixteen lines, one blank, each picked for one verdict. The valid count of 3 is the first
    // citizen number, the Taiwan permit and the old card. By type, 8 resident numbers and 4
    // unrecognised values make up most of the 16.
    const QString in = writeInput(QStringLiteral("summary.csv"),
                                  "11010519491231002X\n110105491231002\n\n1.10105E+17\n11010519491231002x\n"
                                  "110105194912310021\n110105194913010010\n110105202407010015\n"
                                  "130101198001010022\n123\n110105194912310A0X\n"
                                  "A123456(3)\n110105********002X\n932999198501010010\n830000197608150047\n"
                                  "USA310068052712\n");
    // --today 2024-06-30 puts 2024-07-01 in the future. Counts go to standard output instead of
    // rows.
    const Result r = run({in, QStringLiteral("--summary"), QStringLiteral("--db"), m_db, QStringLiteral("--lang"),
                          QStringLiteral("en"), QStringLiteral("--today"), QStringLiteral("2024-06-30")});
    QCOMPARE(r.exitCode, 0);
    // Apart from the counts, only the checked-column line appears, since no row is reported as
    // broken.
    QCOMPARE(r.err, QStringLiteral("checked: column 1, no header row\n"));
    QCOMPARE(r.outText(),
             QStringLiteral("rows\t16\ntotal-rows\t0\nvalid\t3\nvalid-upgraded\t1\nblank\t1\nbad-length\t1\n"
                            "bad-character\t1\nlowercase-x\t1\nbad-check\t1\nbad-date\t1\n"
                            "future-date\t1\nunknown-region\t1\nspreadsheet-damaged\t1\n"
                            "other-document\t1\nmasked\t1\nunknown-nationality\t1\n"
                            "resident-id\t8\nhk-macao-residence-permit\t0\ntaiwan-residence-permit\t1\n"
                            "foreign-permanent-resident-id\t1\nforeign-permanent-resident-id-old\t1\n"
                            "hong-kong-id\t1\nmacao-id\t0\ntaiwan-id\t0\nhk-macao-travel-permit\t0\n"
                            "taiwan-travel-permit\t0\nchinese-passport\t0\nsocial-credit-code\t0\n"
                            "unrecognised\t4\n"
                            // The upgraded 15 digits and the lower-case x are the first row's person.
                            "duplicate-rows\t2\npersons-listed-twice-or-more\t1\n"
                            "cross-check-mismatches\t0\nunreadable-values\t0\n"));
}

void TestQuvexaCheck::outputIsInputRefused()
{
    const QByteArray original = "身份证号\n11010519491231002X\n";
    const QString in = writeInput(QStringLiteral("same.csv"), original);
    // The folder must exist so that "sub/.." resolves to m_dir.
    QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
    // The same file by another path.
    const QString other = m_dir.filePath(QStringLiteral("sub/../same.csv"));
    const Result r = run({in, QStringLiteral("-o"), other, QStringLiteral("--db"), m_db});
    QCOMPARE(r.exitCode, 1);
    // The message repeats the output path as given, not the resolved one.
    QCOMPARE(r.err, QStringLiteral("quvexa-check: %1: the output would overwrite the input\n").arg(other));
    QFile f(in);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The input's bytes are unchanged after the refusal.
    QCOMPARE(f.readAll(), original);
}

void TestQuvexaCheck::outputToPipeWrittenInPlace()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a FIFO in the file system");
#else
    // A pipe (like /dev/null) is written as it is, never replaced by a file.
    const QString in = writeInput(QStringLiteral("pipe-in.csv"), "身份证号\n11010519491231002X\n");
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    // Creates a FIFO that only the owner can read and write. The test fails if it already exists.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    // Started without waiting, because its writes block until the reader below opens the FIFO.
    p.start(QStringLiteral(QUVEXA_CHECK_BIN),
            QStringList{in, QStringLiteral("-o"), fifo, QStringLiteral("--db"), m_db} + kAgeOn);
    QFile reader(fifo);
    // Opening a FIFO for reading blocks until a writer opens it.
    QVERIFY(reader.open(QIODevice::ReadOnly)); // returns once the program opens the pipe
    const QByteArray out = reader.readAll();
    // The program must exit within 30 seconds once the reader has drained the FIFO.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(out, kBom + "身份证号" + kHeaderZh + "\n11010519491231002X" + kBeijingX + after() + "\n");
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // The path is still a FIFO, so it was not replaced by a regular file.
    QVERIFY(S_ISFIFO(st.st_mode));
#endif
}

void TestQuvexaCheck::targetUntouchedAfterFailure_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("message");
    // Runs after initTestCase, so m_dir is ready for writing.
    const QString ok = writeInput(QStringLiteral("ok.csv"), "11010519491231002X\n");
    const QString missing = m_dir.filePath(QStringLiteral("missing.csv"));
    const QString noDb = m_dir.filePath(QStringLiteral("no.mdb"));
    QTest::newRow("missing database")
        << ok << noDb
        << QStringLiteral("quvexa-check: %1: Region database missing or unreadable / 地区数据库缺失或无法读取\n")
               .arg(noDb);
    // The message ends with the system's error text for the missing path.
    QTest::newRow("missing input") << missing << m_db
                                   << QStringLiteral("quvexa-check: %1: No such file or directory\n").arg(missing);
}

void TestQuvexaCheck::targetUntouchedAfterFailure()
{
    QFETCH(QString, input);
    QFETCH(QString, db);
    QFETCH(QString, message);
    // A folder of its own, so the listing below sees only this test's files.
    QTemporaryDir target;
    const QString out = target.filePath(QStringLiteral("result.csv"));
    {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Earlier content that a failed run must leave as it is.
        f.write("earlier result\n");
    }
    const Result r = run({input, QStringLiteral("-o"), out, QStringLiteral("--db"), db});
    // Both failures exit with 1, and the message is all of standard error.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, message);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier result\n"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("result.csv")});
}

void TestQuvexaCheck::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no input") << QStringList() << QStringLiteral("no INPUT given");
    QTest::newRow("two inputs") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                << QStringLiteral("more than one INPUT: 'b'");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), QStringLiteral("a")}
                                    << QStringLiteral("unknown option '--fast'");
    // 2024 has no 30 February, so the date is rejected although the format fits.
    QTest::newRow("bad date") << QStringList{QStringLiteral("--today=2024-02-30"), QStringLiteral("a")}
                              << QStringLiteral("--today needs a date as YYYY-MM-DD, not '2024-02-30'");
    // --jobs takes 1 to 256, and -j is its short form.
    QTest::newRow("bad jobs") << QStringList{QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("a")}
                              << QStringLiteral("--jobs needs a number from 1 to 256, not '0'");
    QTest::newRow("bad language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr"), QStringLiteral("a")}
                                  << QStringLiteral("unknown language 'fr' (zh or en)");
    QTest::newRow("bad encoding")
        << QStringList{QStringLiteral("--encoding=latin1"), QStringLiteral("a")}
        << QStringLiteral("unknown encoding 'latin1' (utf-8, utf8, gb18030, gb-18030, gbk, gb2312, cp936)");
    // A trailing -o with nothing after it.
    QTest::newRow("missing value") << QStringList{QStringLiteral("a"), QStringLiteral("-o")}
                                   << QStringLiteral("option '-o' needs a value");
    QTest::newRow("summary with output") << QStringList{QStringLiteral("a"), QStringLiteral("--summary"),
                                                        QStringLiteral("-o"), QStringLiteral("b")}
                                         << QStringLiteral("--summary writes no rows; leave out -o");
    QTest::newRow("summary with only problems")
        << QStringList{QStringLiteral("a"), QStringLiteral("--summary"), QStringLiteral("--only-problems")}
        << QStringLiteral("--summary writes no rows; leave out --only-problems");
    // 2023 is not a leap year, so 29 February is not a real day.
    QTest::newRow("bad age day") << QStringList{QStringLiteral("--age-on=2023-02-29"), QStringLiteral("a")}
                                 << QStringLiteral("--age-on needs a date as YYYY-MM-DD, not '2023-02-29'");
}

void TestQuvexaCheck::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.exitCode, 2);
    // Every usage error exits with 2 and prints its message followed by the help hint.
    QCOMPARE(r.err, QStringLiteral("quvexa-check: %1\nTry 'quvexa-check --help' for more information.\n").arg(message));
}

void TestQuvexaCheck::versionAndHelp()
{
    const Result version = run({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    // QUVEXA_VERSION_TEXT is a string literal from the build, joined to the text around it.
    QCOMPARE(version.out, QByteArray("quvexa-check " QUVEXA_VERSION_TEXT "\n"));
    const Result help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: quvexa-check [OPTION]... INPUT [-o OUTPUT]\n"));
}

void TestQuvexaCheck::manyChunks()
{
    // Several megabytes, so the list is cut into chunks checked on several
    // threads: quoted fields with line breaks, and a quote that never closes
    // deep inside (no quote follows it, so nothing can close it). The output
    // is the same for one thread and four, in input order, and the broken
    // row is reported with its own line number. Every row is one person:
    // the rows after the first repeat it, across all chunk borders.
    QByteArray input = "note,id\n";
    QByteArray expected = kBom + "note,id" + kHeaderZh + "\n";
    const int rows = 150000;
    const int brokenRow = 123457;
    int line = 2;
    int brokenLine = 0;
    int upgraded = 0;
    for (int i = 0; i < rows; ++i) {
        QByteArray row;
        // Only the first row has no 重复 entry. Every later row repeats it.
        QByteArray columns = kBeijingX + after(i == 0 ? QByteArray() : QByteArray("与第2行重复"));
        if (i == brokenRow) {
            row = "\"broken quote,11010519491231002X";
            columns = ",,,空白,,,,,,缺少号码列；引号未闭合,未识别" + after({}, {});
            brokenLine = line;
            // The stray quote's field is written quoted to the row's end.
            input += row + "\n";
            // The stray quote is doubled, and the rest of the row is quoted as one field.
            expected += "\"\"\"broken quote,11010519491231002X\"" + columns + "\n";
            ++line;
            continue;
        } else if (i % 3 == 0 && i < brokenRow) {
            // A two-line record, so the line count rises once more here.
            row = "\"row " + QByteArray::number(i) + "\nsecond line, with comma\",11010519491231002X";
            ++line;
        } else {
            // Every row after the broken one lands here too. 82304 rows before it and 26542 after
            // make 108846 upgraded rows.
            row = "r" + QByteArray::number(i) + ",110105491231002";
            columns = kUpgradedX + after("与第2行重复");
            ++upgraded;
        }
        input += row + "\n";
        expected += row + columns + "\n";
        ++line;
    }
    const QString in = writeInput(QStringLiteral("big.csv"), input);
    // The input must exceed 4 MiB, or the chunking the test is meant to cover may not happen.
    QVERIFY(input.size() > 4 * 1024 * 1024);
    for (const char *jobs : {"1", "4"}) {
        const Result r =
            run(QStringList{in, QStringLiteral("--db"), m_db, QStringLiteral("-j"), QLatin1String(jobs)} + kAgeOn);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out == expected);
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        // The counts confirm the arithmetic. 150000 rows minus 108846 upgraded minus the broken
        // one leaves 41153 valid rows, the two-line records.
        QCOMPARE(
            lines.mid(1, 6),
            QStringList({QStringLiteral("quvexa-check: %1:%2: 引号未闭合，该行到此行末为止").arg(in).arg(brokenLine),
                         QStringLiteral("quvexa-check: %1:%2: 缺少号码所在的列").arg(in).arg(brokenLine),
                         QStringLiteral("行数\t%1").arg(rows), QStringLiteral("合计行（未核对）\t0"),
                         QStringLiteral("有效\t%1").arg(rows - upgraded - 1),
                         QStringLiteral("有效（15位已升级）\t%1").arg(upgraded)}));
    }
}

// QTest main function without a GUI application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQuvexaCheck)
#include "tst_quvexacheck.moc"
