// quvexa-check end to end: the program run with QProcess on small lists,
// against a region database written by the writer.

#include "tests/support/cityfixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";
const QByteArray kHeaderZh = ",18位号码,核验结果,省,市,县,出生日期,性别,备注,重复,核对,年龄";
// The columns appended for the numbers the cases use.
const QByteArray kBeijingX = ",11010519491231002X,有效,北京市,市辖区,朝阳区,1949-12-31,女,";
const QByteArray kUpgradedX = ",11010519491231002X,有效（15位已升级）,北京市,市辖区,朝阳区,1949-12-31,女,";

// The columns after the notes: 重复, 核对 (empty here) and 年龄, the ages
// counted on the day kAgeOn gives, so that no expected row depends on the
// calendar.
QByteArray after(const QByteArray &duplicate = {}, const QByteArray &age = "75")
{
    return "," + duplicate + ",," + age;
}
const QStringList kAgeOn = {QStringLiteral("--age-on"), QStringLiteral("2025-06-30")};

using Result = testsupport::ProcessResult;

QByteArray gb18030(const QByteArray &utf8) { return QStringEncoder("GB18030")(QString::fromUtf8(utf8)); }

} // namespace

class TestQuvexaCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void annotated_data();
    void annotated();
    void brokenRows();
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
    Result run(const QStringList &args, const QByteArray &stdinData = QByteArray());
    QString writeInput(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    QString m_db;
};

void TestQuvexaCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using jet::Cell;
    const auto t = [](const char *s) -> Cell { return QString::fromUtf8(s); };
    const testsupport::CityRows rows{{t("110000"), t("北京市")}, {t("110100"), t("市辖区")},
                                     {t("110105"), t("朝阳区")}, {t("110105"), t("第二行")}, // the first row wins
                                     {t("120000"), t("天津市")}, {t("120100"), t("市辖区")},
                                     {t("120101"), std::nullopt}}; // known, without a name
    m_db = m_dir.filePath(QStringLiteral("sfzq6.mdb"));
    QString error;
    QVERIFY2(testsupport::writeCityDatabase(m_db, rows, {}, jet::Version::Jet4, &error), qPrintable(error));
}

Result TestQuvexaCheck::run(const QStringList &args, const QByteArray &stdinData)
{
    return testsupport::runProcess(QStringLiteral(QUVEXA_CHECK_BIN), args,
                                   testsupport::ProcessOptions().stdinBytes(stdinData).inDirectory(m_dir.path()));
}

QString TestQuvexaCheck::writeInput(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    return testsupport::writeFile(path, bytes) ? path : QString();
}

void TestQuvexaCheck::annotated_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("quotes, embedded comma and line break, header by name")
        << QByteArray("姓名,身份证号码,地址\r\n\"张, 三\",11010519491231002X,\"北京\r\n朝阳\"\r\n"
                      "李四,\"110105491231002\",\"说\"\"好\"\"\"\r\n")
        << QStringList()
        << kBom + "姓名,身份证号码,地址" + kHeaderZh + "\r\n\"张, 三\",11010519491231002X,\"北京\r\n朝阳\"" + kBeijingX
            + after() + "\r\n李四,\"110105491231002\",\"说\"\"好\"\"\"" + kUpgradedX + after("与第2行重复") + "\r\n";

    QTest::newRow("BOM, semicolons, LF, English header name, lower-case x")
        << kBom + "ID Number;name\n11010519491231002x;a\n"
        << QStringList()
        << kBom
            + "ID Number;name;18位号码;核验结果;省;市;县;出生日期;性别;备注;重复;核对;年龄\n"
              "11010519491231002x;a;11010519491231002X;校验码应为大写X;北京市;市辖区;朝阳区;1949-12-31;女;;;;75\n";

    QTest::newRow("column by content, no header, trimmed and full-width")
        << QByteArray("张三,\t11010519491231002X \n李四,１１０１０５４９１２３１００２\n") << QStringList()
        << kBom + "张三,\t11010519491231002X " + kBeijingX + "已去除首尾空白" + after()
            + "\n李四,１１０１０５４９１２３１００２" + kUpgradedX + "已转换全角字符" + after("与第1行重复") + "\n";

    QTest::newRow("plain lines, English")
        << QByteArray("11010519491231002X\n\n1.10105E+17\n130101198001010022\n120101198001010012")
        << QStringList{QStringLiteral("--lang"), QStringLiteral("en")}
        << kBom
            + "11010519491231002X,11010519491231002X,valid,北京市,市辖区,朝阳区,1949-12-31,female,,,,75\n"
              ",,blank,,,,,,,,,\n"
              "1.10105E+17,,spreadsheet-damaged,,,,,,,,,\n"
              "130101198001010022,130101198001010022,unknown-region,,,,1980-01-01,female,,,,45\n"
              "120101198001010012,120101198001010012,valid,天津市,市辖区,,1980-01-01,male,,,,45\n";

    QTest::newRow("tab, column by number, future date, bad check")
        << QByteArray("a\tb\n1\t110105202407010015\n2\t110105194912310021\n")
        << QStringList{QStringLiteral("--column"), QStringLiteral("2"), QStringLiteral("--today"),
                       QStringLiteral("2024-06-30")}
        << kBom
            + "a\tb\t18位号码\t核验结果\t省\t市\t县\t出生日期\t性别\t备注\t重复\t核对\t年龄\n"
              "1\t110105202407010015\t110105202407010015\t出生日期晚于今天\t北京市\t市辖区\t朝阳区\t2024-07-"
              "01\t男\t\t\t\t0\n"
              "2\t110105194912310021\t\t校验码错误\t\t\t\t\t\t校验码应为X\t\t\t\n";

    QTest::newRow("GB 18030 in, UTF-8 out")
        << gb18030("身份证号码,姓名\r\n11010519491231002X,张三\r\n") << QStringList()
        << kBom + "身份证号码,姓名" + kHeaderZh + "\r\n11010519491231002X,张三" + kBeijingX + after() + "\r\n";

    QTest::newRow("GB 18030 in and out with --encoding")
        << gb18030("身份证号码,姓名\r\n11010519491231002X,张三\r\n")
        << QStringList{QStringLiteral("--encoding"), QStringLiteral("gb18030")}
        << gb18030("身份证号码,姓名" + kHeaderZh + "\r\n11010519491231002X,张三" + kBeijingX + after() + "\r\n");

    QTest::newRow("column by name, a shorter row padded")
        << QByteArray("备注,证件号码,x\n甲,11010519491231002X\n")
        << QStringList{QStringLiteral("--column"), QStringLiteral("证件号码")}
        << kBom + "备注,证件号码,x" + kHeaderZh + "\n甲,11010519491231002X," + kBeijingX + after() + "\n";

    QTest::newRow("own sex and birth-date columns found by header")
        << QByteArray("姓名,性别,出生日期,身份证号码\n张,男,1949-12-31,11010519491231002X\n"
                      "李,女,1949年11月,110105491231002\n")
        << QStringList()
        << kBom + "姓名,性别,出生日期,身份证号码" + kHeaderZh + "\n张,男,1949-12-31,11010519491231002X" + kBeijingX
            + ",,性别不符：号码为女,75\n李,女,1949年11月,110105491231002" + kUpgradedX
            + ",与第2行重复,出生日期不符：号码为1949-12-31,75\n";

    QTest::newRow("sex column by number, no duplicates, ages on another day")
        << QByteArray("11010519491231002X,F\n11010519491231002X,M\n")
        << QStringList{QStringLiteral("--sex-column=2"), QStringLiteral("--no-duplicates"), QStringLiteral("--age-on"),
                       QStringLiteral("2024-12-31")}
        << kBom + "11010519491231002X,F" + kBeijingX + ",,,74\n11010519491231002X,M" + kBeijingX
            + ",,性别不符：号码为女,74\n";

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
    const Result r = run(QStringList{in, QStringLiteral("-o"), out, QStringLiteral("--db"), m_db} + kAgeOn + options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
}

void TestQuvexaCheck::brokenRows()
{
    // Line 3 opens a quote that never closes, line 4 holds a byte sequence
    // that is not UTF-8, line 5 lacks the number's column: all are reported,
    // checked and kept, and the rows after them are read as usual.
    const QByteArray input = "备注,身份证号码\n"
                             "a,11010519491231002X\n"
                             "\"open,11010519491231002X\n"
                             "b\xC3\x28,110105491231002\n"
                             "c\n"
                             "d,11010519491231002X\n";
    const QString in = writeInput(QStringLiteral("broken.csv"), input);
    const Result r = run(QStringList{in, QStringLiteral("--db"), m_db} + kAgeOn);
    QCOMPARE(r.exitCode, 0);
    const QByteArray expected = kBom + "备注,身份证号码" + kHeaderZh + "\n" + "a,11010519491231002X" + kBeijingX
        + after() + "\n" + "\"open,11010519491231002X,,,空白,,,,,,缺少号码列；引号未闭合" + after({}, {}) + "\n"
        + "b\xC3\x28,110105491231002" + kUpgradedX + "含无法解码的字节" + after("与第2行重复") + "\n"
        + "c,,,空白,,,,,,缺少号码列" + after({}, {}) + "\n" + "d,11010519491231002X" + kBeijingX + after("与第2行重复")
        + "\n";
    QCOMPARE(r.out, expected);
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 4),
             QStringList({QStringLiteral("quvexa-check: %1:3: 引号未闭合，该行到此行末为止").arg(in),
                          QStringLiteral("quvexa-check: %1:3: 缺少号码所在的列").arg(in),
                          QStringLiteral("quvexa-check: %1:4: 含无法解码的字节").arg(in),
                          QStringLiteral("quvexa-check: %1:5: 缺少号码所在的列").arg(in)}));
    QCOMPARE(lines.mid(4, 4),
             QStringList({QStringLiteral("行数\t5"), QStringLiteral("有效\t2"), QStringLiteral("有效（15位已升级）\t1"),
                          QStringLiteral("空白\t2")}));
}

void TestQuvexaCheck::emptyFile()
{
    const QString in = writeInput(QStringLiteral("empty.csv"), QByteArray());
    const Result r = run({in, QStringLiteral("--db"), m_db, QStringLiteral("--lang"), QStringLiteral("en")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, kBom);
    QVERIFY(r.err.startsWith(QStringLiteral("rows\t0\nvalid\t0\nvalid-upgraded\t0\n")));
}

void TestQuvexaCheck::standardStreams()
{
    const Result r =
        run(QStringList{QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("--db"), m_db}
                + kAgeOn,
            "身份证号\n11010519491231002X\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, kBom + "身份证号" + kHeaderZh + "\n11010519491231002X" + kBeijingX + after() + "\n");
}

void TestQuvexaCheck::summaryCounts()
{
    const QString in = writeInput(QStringLiteral("summary.csv"),
                                  "11010519491231002X\n110105491231002\n\n1.10105E+17\n11010519491231002x\n"
                                  "110105194912310021\n110105194913010010\n110105202407010015\n"
                                  "130101198001010022\n123\n1101051949123100AX\n");
    const Result r = run({in, QStringLiteral("--summary"), QStringLiteral("--db"), m_db, QStringLiteral("--lang"),
                          QStringLiteral("en"), QStringLiteral("--today"), QStringLiteral("2024-06-30")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err,
             QStringLiteral("rows\t11\nvalid\t1\nvalid-upgraded\t1\nblank\t1\nbad-length\t1\n"
                            "bad-character\t1\nlowercase-x\t1\nbad-check\t1\nbad-date\t1\n"
                            "future-date\t1\nunknown-region\t1\nspreadsheet-damaged\t1\n"
                            // The upgraded 15 digits and the lower-case x are the first row's person.
                            "duplicate-rows\t2\npersons-listed-twice-or-more\t1\n"
                            "cross-check-mismatches\t0\nunreadable-values\t0\n"));
}

void TestQuvexaCheck::outputIsInputRefused()
{
    const QByteArray original = "身份证号\n11010519491231002X\n";
    const QString in = writeInput(QStringLiteral("same.csv"), original);
    QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
    // The same file by another path.
    const QString other = m_dir.filePath(QStringLiteral("sub/../same.csv"));
    const Result r = run({in, QStringLiteral("-o"), other, QStringLiteral("--db"), m_db});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QStringLiteral("quvexa-check: %1: the output would overwrite the input\n").arg(other));
    QFile f(in);
    QVERIFY(f.open(QIODevice::ReadOnly));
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
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    p.start(QStringLiteral(QUVEXA_CHECK_BIN),
            QStringList{in, QStringLiteral("-o"), fifo, QStringLiteral("--db"), m_db} + kAgeOn);
    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly)); // returns once the program opens the pipe
    const QByteArray out = reader.readAll();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(out, kBom + "身份证号" + kHeaderZh + "\n11010519491231002X" + kBeijingX + after() + "\n");
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
#endif
}

void TestQuvexaCheck::targetUntouchedAfterFailure_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("message");
    const QString ok = writeInput(QStringLiteral("ok.csv"), "11010519491231002X\n");
    const QString missing = m_dir.filePath(QStringLiteral("missing.csv"));
    const QString noDb = m_dir.filePath(QStringLiteral("no.mdb"));
    QTest::newRow("missing database")
        << ok << noDb
        << QStringLiteral("quvexa-check: %1: Region database missing or unreadable / 地区数据库缺失或无法读取\n")
               .arg(noDb);
    QTest::newRow("missing input") << missing << m_db
                                   << QStringLiteral("quvexa-check: %1: No such file or directory\n").arg(missing);
}

void TestQuvexaCheck::targetUntouchedAfterFailure()
{
    QFETCH(QString, input);
    QFETCH(QString, db);
    QFETCH(QString, message);
    QTemporaryDir target;
    const QString out = target.filePath(QStringLiteral("result.csv"));
    {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier result\n");
    }
    const Result r = run({input, QStringLiteral("-o"), out, QStringLiteral("--db"), db});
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
    QTest::newRow("bad date") << QStringList{QStringLiteral("--today=2024-02-30"), QStringLiteral("a")}
                              << QStringLiteral("--today needs a date as YYYY-MM-DD, not '2024-02-30'");
    QTest::newRow("bad jobs") << QStringList{QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("a")}
                              << QStringLiteral("--jobs needs a number from 1 to 256, not '0'");
    QTest::newRow("bad language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr"), QStringLiteral("a")}
                                  << QStringLiteral("unknown language 'fr' (zh or en)");
    QTest::newRow("bad encoding") << QStringList{QStringLiteral("--encoding=latin1"), QStringLiteral("a")}
                                  << QStringLiteral("unknown encoding 'latin1' (utf-8 or gb18030)");
    QTest::newRow("missing value") << QStringList{QStringLiteral("a"), QStringLiteral("-o")}
                                   << QStringLiteral("option '-o' needs a value");
    QTest::newRow("summary with output") << QStringList{QStringLiteral("a"), QStringLiteral("--summary"),
                                                        QStringLiteral("-o"), QStringLiteral("b")}
                                         << QStringLiteral("--summary writes no rows; leave out -o");
    QTest::newRow("summary with only problems")
        << QStringList{QStringLiteral("a"), QStringLiteral("--summary"), QStringLiteral("--only-problems")}
        << QStringLiteral("--summary writes no rows; leave out --only-problems");
    QTest::newRow("bad age day") << QStringList{QStringLiteral("--age-on=2023-02-29"), QStringLiteral("a")}
                                 << QStringLiteral("--age-on needs a date as YYYY-MM-DD, not '2023-02-29'");
}

void TestQuvexaCheck::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err, QStringLiteral("quvexa-check: %1\nTry 'quvexa-check --help' for more information.\n").arg(message));
}

void TestQuvexaCheck::versionAndHelp()
{
    const Result version = run({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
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
        QByteArray columns = kBeijingX + after(i == 0 ? QByteArray() : QByteArray("与第2行重复"));
        if (i == brokenRow) {
            row = "\"broken quote,11010519491231002X";
            columns = ",,,空白,,,,,,缺少号码列；引号未闭合" + after({}, {});
            brokenLine = line;
        } else if (i % 3 == 0 && i < brokenRow) {
            row = "\"row " + QByteArray::number(i) + "\nsecond line, with comma\",11010519491231002X";
            ++line;
        } else {
            row = "r" + QByteArray::number(i) + ",110105491231002";
            columns = kUpgradedX + after("与第2行重复");
            ++upgraded;
        }
        input += row + "\n";
        expected += row + columns + "\n";
        ++line;
    }
    const QString in = writeInput(QStringLiteral("big.csv"), input);
    QVERIFY(input.size() > 4 * 1024 * 1024);
    for (const char *jobs : {"1", "4"}) {
        const Result r =
            run(QStringList{in, QStringLiteral("--db"), m_db, QStringLiteral("-j"), QLatin1String(jobs)} + kAgeOn);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out == expected);
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QCOMPARE(
            lines.mid(0, 5),
            QStringList({QStringLiteral("quvexa-check: %1:%2: 引号未闭合，该行到此行末为止").arg(in).arg(brokenLine),
                         QStringLiteral("quvexa-check: %1:%2: 缺少号码所在的列").arg(in).arg(brokenLine),
                         QStringLiteral("行数\t%1").arg(rows), QStringLiteral("有效\t%1").arg(rows - upgraded - 1),
                         QStringLiteral("有效（15位已升级）\t%1").arg(upgraded)}));
    }
}

QTEST_GUILESS_MAIN(TestQuvexaCheck)
#include "tst_quvexacheck.moc"
