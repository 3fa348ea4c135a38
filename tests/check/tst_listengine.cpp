// The list engine's parts: one list checked whole, in chunks of a few bytes,
// on several workers and with the scalar field scan gives the same bytes;
// problems and failures arrive as data; the encoding module's names and
// validity rules; the worker pool never lets go of a task a worker holds.

#include "identity/outcome.h"
#include "listcheck/check/columns.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/encoding.h"
#include "listcheck/input/nonasciiscan.h"
#include "listcheck/listcheck.h"
#include "listcheck/run/checkbytes.h"
#include "listcheck/run/workerpool.h"
#include "region/writer/mdbwriter.h"
#include "text/utf8.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

bool writeCityTable(const QString &path)
{
    jet::TableSpec city{QStringLiteral("city"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 50}}, {}};
    city.rows = {{"110000", "北京市"}, {"110100", "市辖区"},        {"110105", "朝阳区"},
                 {"440000", "广东省"}, {"440100", "广州市,\"穗\""}, {"440106", "天河区"}};
    jet::DatabaseSpec database;
    database.tables = {city};
    return jet::writeDatabaseFile(path, database);
}

struct Checked {
    bool ok = false;
    QByteArray out;
    listcheck::Summary summary;
};

// Ways to check one list that must all give the same result.
struct Way {
    const char *name;
    std::size_t sample; // 0: the default
    std::size_t chunkTarget;
    std::size_t rowSlack;
    int jobs;
    bool scalar;
};
constexpr Way kWhole{"whole", 0, 1 << 20, 0, 1, false};
const Way kWays[] = {{"chunk per row, one-byte reads", 0, 1, 1, 1, false},
                     {"chunks of 7 bytes", 0, 7, 3, 1, false},
                     {"three workers", 0, 5, 2, 3, false},
                     {"scalar field scan", 0, 1 << 20, 0, 1, true},
                     {"scalar, chunk per row, three workers", 0, 1, 1, 3, true}};

// Rows whose fields cross the eight- and sixteen-byte steps of the field
// scan at every offset, with multi-byte characters and bad bytes on them.
QByteArray scanBoundaries()
{
    QByteArray list = "name,身份证号码,note\n";
    for (int n = 0; n < 40; ++n) {
        QByteArray pad(n, 'a');
        list += pad + "张," + "11010519491231002X," + pad.left(n % 17) + (n % 3 ? "\xE4\xB8" : "\xC3\xA9") + "\n";
        list += "\"" + pad + ",\"\"q\"\"\"," + "110105491231002" + (n % 2 ? "\r\n" : "\n");
    }
    return list;
}

// Rows wider and narrower than their header, numbers inside ="…" and with
// blanks inside, NUL bytes where the field scan steps and the chunks fall,
// and total rows.
QByteArray rareRows()
{
    QByteArray list = "身份证号码,姓名,备注\n";
    for (int n = 0; n < 24; ++n) {
        const QByteArray pad(n, 'a');
        list += "11010519491231002X," + pad + ",x,多" + pad.left(n % 5) + "\n";
        list += "110105491231002," + pad + ",,\n";
        list += "=\"11010519491231002X\"\n";
        list += "\"=\"\"110105491231002\"\"\"," + pad + ",\"q,\"\"\",\"多\n余\"\n";
        list += "110105 19491231\u3000002X," + pad + "\n";
        list += "11010519491231002X," + pad + QByteArray(1, '\0') + pad.left(n % 9) + ",\n";
        list += (n % 2 ? ",合计," : "—,\"总 计：\",") + pad + "\n";
        // Most rows as wide as the header, as in any list.
        for (int i = 0; i < 5; ++i)
            list += "11010519491231002X," + pad + "," + QByteArray::number(i) + "\n";
    }
    return list;
}

// The records of an annotated CSV output (BOM dropped), each as its fields.
QList<QList<QByteArray>> records(QByteArray csv)
{
    if (csv.startsWith("\xEF\xBB\xBF"))
        csv.remove(0, 3);
    QList<QList<QByteArray>> out;
    QList<QByteArray> fields{QByteArray()};
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char c = csv.at(i);
        if (quoted) {
            if (c == '"' && i + 1 < csv.size() && csv.at(i + 1) == '"')
                fields.last() += csv.at(++i);
            else if (c == '"')
                quoted = false;
            else
                fields.last() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.append(QByteArray());
        } else if (c == '\n') {
            if (fields.last().endsWith('\r'))
                fields.last().chop(1);
            out.append(fields);
            fields = {QByteArray()};
        } else {
            fields.last() += c;
        }
    }
    return out;
}

// The appended columns counted from the end of a record.
constexpr qsizetype kDuplicateFromEnd = 3; // 重复, then 核对 and 年龄

} // namespace

class TestListEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameResultEveryWay_data();
    void sameResultEveryWay();
    void problemsAsData();
    void rareRowsByLine_data();
    void rareRowsByLine();
    void duplicates_data();
    void duplicates();
    void duplicateTableSizes_data();
    void duplicateTableSizes();
    void onlyProblems_data();
    void onlyProblems();
    void failuresAsData_data();
    void failuresAsData();
    void encodingNames();
    void commandLineTakesEveryEncodingName_data();
    void commandLineTakesEveryEncodingName();
    void validityPrefixes_data();
    void validityPrefixes();
    void undecodableGb18030Lines();
    void firstNonAsciiByte();
    void poolAbandonWaitsForRunningTasks();

private:
    Checked check(const QByteArray &list, const Way &way, listcheck::RunOptions options = {});

    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<listcheck::RegionNames> m_regions;
};

void TestListEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = m_dir.filePath(QStringLiteral("sfzq6.mdb"));
    QVERIFY(writeCityTable(m_db));
    QString error;
    m_regions = listcheck::RegionNames::open(m_db, &error);
    QVERIFY2(m_regions, qPrintable(error));
}

Checked TestListEngine::check(const QByteArray &list, const Way &way, listcheck::RunOptions options)
{
    options.today = QDate(2025, 6, 30);
    options.jobs = way.jobs;
    listcheck::CheckTuning tuning;
    if (way.sample)
        tuning.read.sample = way.sample;
    if (way.rowSlack)
        tuning.read.rowSlack = way.rowSlack;
    tuning.run.chunkTarget = way.chunkTarget;
    tuning.run.scalarScan = way.scalar;
    Checked c;
    c.ok = listcheck::checkBytes(list, QStringLiteral("list.csv"), *m_regions, options, tuning, &c.out, &c.summary);
    return c;
}

void TestListEngine::sameResultEveryWay_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("inputEncoding");
    QTest::addColumn<QByteArray>("outputEncoding");
    QTest::addColumn<std::size_t>("sample");

    const QByteArray quoted = "姓名,身份证号码\r\n"
                              "\"王,五\",11010519491231002X\r\n"
                              "\"多\r\n行\",\"110105491231002\"\r\n"
                              "\"引号\"\"内\",\" 110105194912310021 \"\r\n"
                              "12\"34,440106199001011234\r\n"
                              "\"未闭合,11010519491231002X\r\n"
                              "只有一列\r\n"
                              "\"尾\"x,１１0105491231002\r\n"
                              "末行,1.10105E+17";
    QTest::newRow("quotes, CRLF, broken rows") << quoted << QByteArray() << QByteArray() << std::size_t(0);
    QTest::newRow("field scan steps") << scanBoundaries() << QByteArray() << QByteArray() << std::size_t(0);
    QTest::newRow("GB 18030 out") << quoted << QByteArray() << QByteArray("gb18030") << std::size_t(0);
    QByteArray plain = "\xEF\xBB\xBF";
    for (int i = 0; i < 50; ++i)
        plain += i % 5 ? "11010519491231002X\n" : "a,\"b\n";
    QTest::newRow("plain lines with BOM") << plain << QByteArray() << QByteArray() << std::size_t(0);
    // The layout from the first 40 bytes only: the reader must read on in
    // steps, through the header row and quoted fields, the same every way.
    QTest::newRow("small sample") << quoted << QByteArray() << QByteArray() << std::size_t(40);
    QTest::newRow("bad bytes read as UTF-8")
        << scanBoundaries() << QByteArray("utf-8") << QByteArray() << std::size_t(0);
    QTest::newRow("wide rows, formulas, blanks, NUL bytes, total rows")
        << rareRows() << QByteArray() << QByteArray() << std::size_t(0);
    QTest::newRow("the same in GB 18030 out") << rareRows() << QByteArray() << QByteArray("gb18030") << std::size_t(0);
}

// The chunks a list is cut into, the number of workers and the field scan
// change nothing in the output, the counts or the problems.
void TestListEngine::sameResultEveryWay()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, inputEncoding);
    QFETCH(QByteArray, outputEncoding);
    QFETCH(std::size_t, sample);

    listcheck::RunOptions options;
    options.inputEncoding = inputEncoding;
    options.outputEncoding = outputEncoding;
    Way whole = kWhole;
    whole.sample = sample;
    const Checked reference = check(list, whole, options);
    QVERIFY2(reference.ok, qPrintable(listcheck::problemText(reference.summary.failure)));
    QVERIFY(reference.summary.rows > 5);
    QVERIFY(reference.out.size() > list.size());

    for (Way way : kWays) {
        way.sample = sample;
        const Checked other = check(list, way, options);
        QVERIFY2(other.ok, way.name);
        QVERIFY2(other.out == reference.out, way.name);
        QCOMPARE(other.summary.rows, reference.summary.rows);
        QCOMPARE(other.summary.totalRows, reference.summary.totalRows);
        QCOMPARE(other.summary.counts, reference.summary.counts);
        QVERIFY2(other.summary.problems == reference.summary.problems, way.name);
        QCOMPARE(other.summary.duplicateRows, reference.summary.duplicateRows);
        QCOMPARE(other.summary.repeatedPersons, reference.summary.repeatedPersons);
    }

    // Counts only: the same counts and problems without writing.
    options.summaryOnly = true;
    const Checked counts = check(list, whole, options);
    QVERIFY(counts.ok);
    QVERIFY(counts.out.isEmpty());
    QCOMPARE(counts.summary.counts, reference.summary.counts);
    QCOMPARE(counts.summary.totalRows, reference.summary.totalRows);
    QVERIFY(counts.summary.problems == reference.summary.problems);
}

// Each reported row is a file, a line counted over the whole input (not the
// chunk it fell in) and a message without either.
void TestListEngine::problemsAsData()
{
    const QByteArray list = "身份证号码,x\n"
                            "11010519491231002X,\"a\n"
                            "b\"\n"
                            "\"never closed,3\n"
                            "\xFF\xFE,4\n";
    listcheck::RunOptions options;
    options.language = identity::Language::English;
    options.inputEncoding = "utf-8";
    for (const Way &way : {kWhole, kWays[0]}) {
        const Checked c = check(list, way, options);
        QVERIFY(c.ok);
        const QList<listcheck::Problem> expected = {
            {QStringLiteral("list.csv"), 4, QStringLiteral("unterminated quote; the row ends with this line")},
            {QStringLiteral("list.csv"), 5, QStringLiteral("undecodable bytes")}};
        QCOMPARE(c.summary.problems, expected);
        QCOMPARE(listcheck::problemText(c.summary.problems.first()),
                 QStringLiteral("list.csv:4: unterminated quote; the row ends with this line"));
    }
}

void TestListEngine::rareRowsByLine_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QList<int>>("lines");     // the lines reported, in order
    QTest::addColumn<QStringList>("messages"); // theirs
    QTest::addColumn<qint64>("totalRows");
    QTest::addColumn<qint64>("valid");
    QTest::addColumn<QList<int>>("shapes"); // fields of each record written, header first

    const int appended = int(listcheck::kColumnCount);
    const QString extra = QStringLiteral("more fields than the header; the extra ones follow the check columns");
    const QString nul = QStringLiteral("holds a NUL byte, written as U+FFFD; the row is checked as it stands");
    QTest::newRow("wide rows: reported unless their extra fields are empty")
        << QByteArray("身份证号码,姓名\n11010519491231002X,a,b\n11010519491231002X,a,,\n11010519491231002X\n"
                      "11010519491231002X,\"a\nb\",\"c\nd\"\n11010519491231002X,a\n11010519491231002X,b\n"
                      "11010519491231002X,c\n")
        << QList<int>{2, 5} << QStringList{extra, extra} << qint64(0) << qint64(7)
        << QList<int>{2 + appended,     2 + appended + 1, 2 + appended + 2, 2 + appended,
                      2 + appended + 1, 2 + appended,     2 + appended,     2 + appended};
    QTest::newRow("NUL bytes: their rows reported and still checked")
        << "身份证号码,姓名\n11010519491231002X," + QByteArray(1, '\0') + "\n11010519491231002X,b\n"
            + QByteArray(1, '\0') + "\n"
        << QList<int>{2, 4} << QStringList{nul, nul} << qint64(0) << qint64(2)
        << QList<int>{2 + appended, 2 + appended, 2 + appended, 2 + appended};
    QTest::newRow("total rows: neither reported nor counted by verdict")
        << QByteArray("身份证号码,姓名,金额\n11010519491231002X,a,1\n,合计,1\n11010519491231002X\n小计\n")
        << QList<int>{} << QStringList{} << qint64(2) << qint64(2)
        << QList<int>{3 + appended, 3 + appended, 3 + appended, 3 + appended, 3 + appended};
}

// The rows reported by their lines across the whole input, however it is cut
// into chunks, and each record the shape the checked workbook reads: the
// header's fields, the appended columns, then the extra fields.
void TestListEngine::rareRowsByLine()
{
    QFETCH(QByteArray, list);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, messages);
    QFETCH(qint64, totalRows);
    QFETCH(qint64, valid);
    QFETCH(QList<int>, shapes);

    listcheck::RunOptions options;
    options.language = identity::Language::English;
    for (const Way &way : {kWhole, kWays[0], kWays[2]}) {
        const Checked c = check(list, way, options);
        QVERIFY2(c.ok, qPrintable(listcheck::problemText(c.summary.failure)));
        QList<int> reported;
        QStringList said;
        for (const listcheck::Problem &p : c.summary.problems) {
            reported.append(int(p.line));
            said.append(p.message);
        }
        QCOMPARE(reported, lines);
        QCOMPARE(said, messages);
        QCOMPARE(c.summary.totalRows, totalRows);
        QCOMPARE(c.summary.counts[std::size_t(identity::Outcome::Valid)], valid);
        qint64 counted = 0;
        for (qint64 n : c.summary.counts)
            counted += n;
        QCOMPARE(counted + c.summary.totalRows, c.summary.rows);
        QList<int> written;
        for (const QList<QByteArray> &record : records(c.out))
            written.append(int(record.size()));
        QCOMPARE(written, shapes);
    }
}

void TestListEngine::duplicates_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QList<QByteArray>>("expected"); // the 重复 column of each row
    QTest::addColumn<qint64>("rows");                // rows repeating a person
    QTest::addColumn<qint64>("persons");             // persons listed more than once

    const QByteArray same = "与第2行重复";
    QTest::newRow("15 digits and their 18-character form")
        << QByteArray("name,身份证号码\na,11010519491231002X\nb,110105491231002\n") << QList<QByteArray>{"", same}
        << qint64(1) << qint64(1);
    QTest::newRow("lower-case x") << QByteArray("name,身份证号码\na,11010519491231002x\nb,11010519491231002X\n")
                                  << QList<QByteArray>{"", same} << qint64(1) << qint64(1);
    QTest::newRow("full-width characters and blanks around")
        << QByteArray("name,身份证号码\na,１１０１０５１９４９１２３１００２Ｘ\nb, 11010519491231002X \n")
        << QList<QByteArray>{"", same} << qint64(1) << qint64(1);
    QTest::newRow("blanks never count") << QByteArray("name,身份证号码\na,\nb, \nc,\n") << QList<QByteArray>{"", "", ""}
                                        << qint64(0) << qint64(0);
    QTest::newRow("a wrong check character is nobody")
        << QByteArray("name,身份证号码\na,110105194912310021\nb,110105194912310021\n") << QList<QByteArray>{"", ""}
        << qint64(0) << qint64(0);
    QTest::newRow("the first row named, each person counted once")
        << QByteArray("name,身份证号码\na,11010519491231002X\n\"b\nb\",120101198001010012\nc,110105491231002\n"
                      "d,120101198001010012\ne,11010519491231002X\n")
        << QList<QByteArray>{"", "", same, "与第3行重复", same} << qint64(3) << qint64(2);

    // Across chunk borders: the ways below cut this into chunks of a few
    // bytes on three workers; line numbers move with quoted line breaks.
    QByteArray list = "name,身份证号码\n";
    QList<QByteArray> expected;
    const QByteArray numbers[] = {"11010519491231002X", "120101198001010012", "110105491231002"};
    int line = 2;
    int firstLine[2] = {0, 0};
    for (int i = 0; i < 60; ++i) {
        const QByteArray &number = numbers[i % 3];
        const int person = i % 3 == 1 ? 1 : 0;
        list +=
            (i % 4 == 0 ? "\"n" + QByteArray::number(i) + "\nx\"" : "n" + QByteArray::number(i)) + "," + number + "\n";
        expected.append(firstLine[person] ? "与第" + QByteArray::number(firstLine[person]) + "行重复" : QByteArray());
        if (!firstLine[person])
            firstLine[person] = line;
        line += i % 4 == 0 ? 2 : 1;
    }
    QTest::newRow("across chunk borders") << list << expected << qint64(58) << qint64(2);
}

// Rows of one person: the later ones name the first one's line, whichever
// chunk or worker each fell to; counts only gives the same counts.
void TestListEngine::duplicates()
{
    QFETCH(QByteArray, list);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(qint64, rows);
    QFETCH(qint64, persons);

    QList<Way> ways{kWhole};
    for (const Way &way : kWays)
        ways.append(way);
    for (const Way &way : ways) {
        const Checked c = check(list, way);
        QVERIFY2(c.ok, way.name);
        const QList<QList<QByteArray>> got = records(c.out);
        QCOMPARE(got.size(), expected.size() + 1);
        QCOMPARE(got.first().at(got.first().size() - kDuplicateFromEnd), QByteArray("重复"));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QList<QByteArray> &record = got.at(i + 1);
            QVERIFY2(record.at(record.size() - kDuplicateFromEnd) == expected.at(i),
                     qPrintable(QStringLiteral("%1, row %2").arg(QLatin1String(way.name)).arg(i + 1)));
        }
        QCOMPARE(c.summary.duplicateRows, rows);
        QCOMPARE(c.summary.repeatedPersons, persons);
    }

    listcheck::RunOptions options;
    options.summaryOnly = true;
    const Checked counts = check(list, kWays[2], options);
    QVERIFY(counts.ok);
    QCOMPARE(counts.summary.duplicateRows, rows);
    QCOMPARE(counts.summary.repeatedPersons, persons);

    options = {};
    options.duplicates = false;
    const Checked off = check(list, kWays[2], options);
    QVERIFY(off.ok);
    QCOMPARE(off.summary.duplicateRows, qint64(0));
    for (const QList<QByteArray> &record : records(off.out).mid(1))
        QVERIFY(record.at(record.size() - kDuplicateFromEnd).isEmpty());
}

void TestListEngine::duplicateTableSizes_data()
{
    QTest::addColumn<std::size_t>("expected"); // the run's estimate of its numbers
    QTest::newRow("not known: small parts grown") << std::size_t(0);
    QTest::newRow("estimate right: one region") << std::size_t(100000);
    QTest::newRow("estimate short: parts grow out of the region") << std::size_t(40000);
    QTest::newRow("estimate far too long") << std::size_t(5000000);
}

// Every way the table is sized gives the first row of each number and tells
// its second occurrence, rows past 2^32 included; counted from two threads,
// the totals are the same.
void TestListEngine::duplicateTableSizes()
{
    QFETCH(std::size_t, expected);
    listcheck::DuplicateTable table(expected);
    struct First {
        std::uint64_t row;
        int seen;
    };
    std::unordered_map<std::uint64_t, First> reference;
    std::vector<std::uint64_t> keys;
    const std::uint64_t firstRow = (std::uint64_t{1} << 32) - 70000;
    for (std::uint64_t i = 0; i < 150000; ++i) {
        // 100,000 persons, a third of them listed twice or more.
        const std::uint64_t person = i < 100000 ? i : (i * 7919) % 33000;
        const std::uint64_t key = (person * 2654435761ull) % 100000000000000000ull + 1;
        const std::uint64_t row = firstRow + i;
        const listcheck::DuplicateTable::Seen seen = table.see(key, row);
        auto [it, isNew] = reference.try_emplace(key, First{row, 0});
        ++it->second.seen;
        QCOMPARE(seen.firstRow, isNew ? std::uint64_t{0} : it->second.row);
        QCOMPARE(seen.secondTime, it->second.seen == 2);
        keys.push_back(key);
    }

    // Counting from two threads at once, the chunks shared out between them
    // (a 0 key is no number): the same totals.
    std::int64_t repeats = 0, persons = 0;
    for (const auto &[key, first] : reference) {
        repeats += first.seen - 1;
        persons += first.seen > 1 ? 1 : 0;
    }
    keys.insert(keys.begin() + 100, 0);
    listcheck::DuplicateTable shared(expected);
    listcheck::DuplicateTable::Counted counted[2];
    const auto count = [&](std::size_t thread) {
        std::vector<std::uint64_t> scratch;
        constexpr std::size_t kChunk = 1000;
        for (std::size_t at = thread * kChunk; at < keys.size(); at += 2 * kChunk) {
            const auto c = shared.countShared(std::span(keys).subspan(at, std::min(kChunk, keys.size() - at)), scratch);
            counted[thread].repeats += c.repeats;
            counted[thread].secondTimes += c.secondTimes;
        }
    };
    std::thread other(count, 1);
    count(0);
    other.join();
    QCOMPARE(counted[0].repeats + counted[1].repeats, repeats);
    QCOMPARE(counted[0].secondTimes + counted[1].secondTimes, persons);
}

void TestListEngine::onlyProblems_data()
{
    QTest::addColumn<QByteArray>("outputEncoding");
    QTest::newRow("UTF-8") << QByteArray();
    QTest::newRow("GB 18030") << QByteArray("gb18030");
}

// Only the header and the rows needing attention: a verdict not valid, a
// repeated person or a row whose own columns disagree; the same every way.
void TestListEngine::onlyProblems()
{
    QFETCH(QByteArray, outputEncoding);
    const QByteArray list = "name,身份证号码,性别,出生日期\n"
                            "ok,11010519491231002X,女,1949-12-31\n"
                            "bad,110105194912310021,男,\n"
                            "again,110105491231002,女,19491231\n"
                            "other sex,110105198001010016,女,1980-01\n"
                            "fine,110105198001010024,女,1980年1月1日\n";
    listcheck::RunOptions options;
    options.outputEncoding = outputEncoding;
    options.onlyProblems = true;
    QList<Way> ways{kWhole};
    for (const Way &way : kWays)
        ways.append(way);
    for (const Way &way : ways) {
        const Checked c = check(list, way, options);
        QVERIFY2(c.ok, way.name);
        const QByteArray out =
            outputEncoding.isEmpty() ? c.out : listcheck::toUtf8(c.out, listcheck::Encoding::Gb18030);
        const QList<QList<QByteArray>> got = records(out);
        QCOMPARE(got.size(), 4);
        QCOMPARE(got.at(1).first(), QByteArray("bad"));
        QCOMPARE(got.at(2).first(), QByteArray("again"));
        QCOMPARE(got.at(2).at(got.at(2).size() - kDuplicateFromEnd), QByteArray("与第2行重复"));
        QCOMPARE(got.at(3).first(), QByteArray("other sex"));
        QCOMPARE(got.at(3).at(got.at(3).size() - 2), QByteArray("性别不符：号码为男"));
        QCOMPARE(c.summary.rows, qint64(5));
        QCOMPARE(c.summary.crossMismatches, qint64(1));
    }
}

void TestListEngine::failuresAsData_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("database");
    QTest::addColumn<QString>("file"); // the failure's file: "input", "db" or empty

    QTest::newRow("missing input") << QStringLiteral("missing.csv") << true << QStringLiteral("input");
    QTest::newRow("missing database") << QStringLiteral("list.csv") << false << QStringLiteral("db");
}

// A failure names its file in one field and says what is wrong in another:
// the window words them its own way, the command line as "file: message".
void TestListEngine::failuresAsData()
{
    QFETCH(QString, input);
    QFETCH(bool, database);
    QFETCH(QString, file);

    QTemporaryDir dir;
    QFile list(dir.filePath(QStringLiteral("list.csv")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("11010519491231002X\n");
    list.close();
    listcheck::RunOptions options;
    options.dbFile = database ? m_db : dir.filePath(QStringLiteral("none.mdb"));
    const QString inputPath = dir.filePath(input);
    listcheck::Summary summary;
    QString error;
    QVERIFY(!listcheck::checkList(inputPath, dir.filePath(QStringLiteral("out.csv")), options, &summary, {}, nullptr,
                                  &error));
    QCOMPARE(summary.failure.file, file == QLatin1String("input") ? inputPath : options.dbFile);
    QCOMPARE(summary.failure.line, qint64(0));
    QVERIFY(!summary.failure.message.isEmpty());
    QVERIFY2(!summary.failure.message.contains(summary.failure.file), qPrintable(summary.failure.message));
    QCOMPARE(error, summary.failure.file + QStringLiteral(": ") + summary.failure.message);
}

void TestListEngine::encodingNames()
{
    listcheck::Encoding e = listcheck::Encoding::Utf8;
    QVERIFY(listcheck::parseEncoding("CP936", &e));
    QCOMPARE(e, listcheck::Encoding::Gb18030);
    QVERIFY(listcheck::parseEncoding("Utf-8", &e));
    QCOMPARE(e, listcheck::Encoding::Utf8);
    QVERIFY(!listcheck::parseEncoding("latin1", &e));
    QVERIFY(!listcheck::parseEncoding("", &e));

    const QByteArray text = "张三,\xE2\x82\xAC,😀";
    const QByteArray gb = listcheck::fromUtf8(text, listcheck::Encoding::Gb18030);
    QVERIFY(gb != text);
    QVERIFY(listcheck::validGb18030Prefix(gb, true));
    QCOMPARE(listcheck::toUtf8(gb, listcheck::Encoding::Gb18030), text);
}

void TestListEngine::commandLineTakesEveryEncodingName_data()
{
    QTest::addColumn<QString>("name");
    for (const listcheck::EncodingName &known : listcheck::kEncodingNames)
        QTest::newRow(known.name) << QString::fromLatin1(known.name);
}

// quvexa-check takes every name the library does, so a name that works in
// one works in the other.
void TestListEngine::commandLineTakesEveryEncodingName()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("list.csv"));
    QFile f(input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("11010519491231002X\n");
    f.close();
    QProcess p;
    p.start(QStringLiteral(QUVEXA_CHECK_BIN),
            {QStringLiteral("--db"), m_db, QStringLiteral("--summary"), QStringLiteral("--encoding=") + name.toUpper(),
             input});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().contains("有效\t1\n")); // --summary: the counts are the output
}

void TestListEngine::validityPrefixes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("utf8Whole");
    QTest::addColumn<bool>("utf8Prefix");
    QTest::addColumn<bool>("gbWhole");
    QTest::addColumn<bool>("gbPrefix");

    QTest::newRow("ASCII") << QByteArray("abc,1\n") << true << true << true << true;
    // Six bytes of UTF-8 Chinese are also three GB 18030 characters.
    QTest::newRow("UTF-8 Chinese") << QByteArray("张三") << true << true << true << true;
    QTest::newRow("UTF-8 cut off") << QByteArray("张\xE4\xB8") << false << true << false << true;
    QTest::newRow("overlong UTF-8") << QByteArray("\xC0\xAF") << false << false << true << true;
    QTest::newRow("surrogate in UTF-8") << QByteArray("\xED\xA0\x80") << false << false << false << false;
    QTest::newRow("GB two-byte") << QByteArray("\xD5\xC5\xC8\xFD") << false << false << true << true;
    QTest::newRow("GB four-byte") << QByteArray("\x81\x30\x81\x30") << false << false << true << true;
    QTest::newRow("GB cut off") << QByteArray("\xD5\xC5\x81\x30") << false << false << false << true;
    QTest::newRow("GB lead 0x80") << QByteArray("\x80\x40") << false << false << false << false;
}

// What the layout detection decides the encoding by: a sample that is not
// the whole input may end inside a character.
void TestListEngine::validityPrefixes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, utf8Whole);
    QFETCH(bool, utf8Prefix);
    QFETCH(bool, gbWhole);
    QFETCH(bool, gbPrefix);
    const auto *p = reinterpret_cast<const unsigned char *>(text.constData());
    QCOMPARE(text::validUtf8(p, p + text.size()), utf8Whole);
    QCOMPARE(listcheck::validUtf8Prefix(text, true), utf8Whole);
    QCOMPARE(listcheck::validUtf8Prefix(text, false), utf8Prefix);
    QCOMPARE(listcheck::validGb18030Prefix(text, true), gbWhole);
    QCOMPARE(listcheck::validGb18030Prefix(text, false), gbPrefix);
}

void TestListEngine::undecodableGb18030Lines()
{
    std::vector<qint64> lines;
    listcheck::findUndecodableGb18030("ok\n\xD5\xC5\n\x80\x80 bad twice\n\xFF\n\x81\x30\x20\n\xD5", &lines);
    QCOMPARE(lines, (std::vector<qint64>{3, 4, 5, 6}));
}

// After abandon() no worker runs a task any more: the one running has
// ended, the ones waiting never start. The caller may free them all.
// The scan reads 32 bytes at a time: a high byte at any place of a word,
// of a block and of the tail is found, and the first of two.
void TestListEngine::firstNonAsciiByte()
{
    for (std::size_t size : {std::size_t(0), std::size_t(31), std::size_t(32), std::size_t(97)}) {
        std::string text(size, 'a');
        QCOMPARE(listcheck::findNonAscii(text.data(), text.size()), size);
        for (std::size_t at = 0; at < size; ++at) {
            text.assign(size, 'a');
            text[at] = '\x80';
            if (at + 5 < size)
                text[at + 5] = '\xFF';
            QCOMPARE(listcheck::findNonAscii(text.data(), text.size()), at);
        }
    }
}

void TestListEngine::poolAbandonWaitsForRunningTasks()
{
    struct Task : listcheck::WorkerPool::Task {
        std::atomic_bool *gate = nullptr;
        std::atomic_bool started = false;
        std::atomic_bool ended = false;
        void run() override
        {
            started = true;
            while (gate && !*gate)
                std::this_thread::yield();
            ended = true;
        }
    };
    std::atomic_bool gate = false;
    Task running;
    running.gate = &gate;
    Task waiting[3];
    listcheck::WorkerPool pool(1);
    pool.submit(&running);
    for (Task &t : waiting)
        pool.submit(&t);
    QTRY_VERIFY(running.started);
    // Opened while abandon() waits, or before it starts: either way the
    // task must have ended when abandon() returns.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate = true;
    });
    pool.abandon();
    QVERIFY(running.ended);
    for (const Task &t : waiting)
        QVERIFY(!t.started);
    opener.join();
}

QTEST_GUILESS_MAIN(TestListEngine)
#include "tst_listengine.moc"
