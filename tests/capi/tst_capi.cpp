// libquvexa's contract as a C caller meets it: errors as codes with a
// message, the options' sizes and dates, the single check agreeing with the
// batch and the buffer forms, duplicates across the 15- and 18-character
// forms, lists with progress and cancelling, and a checker shared by threads.
// The cheap verdict check agrees with the full one.
// (What each text is checked as is held against quvexa-check by checklines.)
#include <QTemporaryDir>
#include <QTest>

#include "quvexa/quvexa.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> fixtureTexts()
{
    std::ifstream in(QUVEXA_CAPI_FIXTURE);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);)
        texts.push_back(line);
    return texts;
}

struct Checker {
    quvexa_checker *c = quvexa_open(nullptr, nullptr);
    ~Checker() { quvexa_close(c); }
};

quvexa_check_options onDay(std::uint32_t today)
{
    quvexa_check_options o;
    quvexa_check_options_init(&o);
    o.today = today;
    return o;
}

bool sameResult(const quvexa_result &a, const quvexa_result &b)
{
    return a.verdict == b.verdict && a.doc_type == b.doc_type && a.valid == b.valid
        && std::strcmp(a.number, b.number) == 0 && a.province_code == b.province_code && a.city_code == b.city_code
        && a.county_code == b.county_code && a.province_name == b.province_name && a.city_name == b.city_name
        && a.county_name == b.county_name && a.birth_date == b.birth_date && a.sex == b.sex && a.age == b.age
        && a.note_count == b.note_count && std::memcmp(a.notes, b.notes, a.note_count * sizeof a.notes[0]) == 0;
}

std::string notesOf(const quvexa_result &r, quvexa_language language)
{
    char text[1024];
    quvexa_notes_text(&r, language, text, sizeof text);
    return text;
}

} // namespace

class TestCapi : public QObject {
    Q_OBJECT
private slots:
    void openReportsTheFile();
    void argumentsAndOptions_data();
    void argumentsAndOptions();
    void olderOptionsStructKeepsDefaults();
    void singleBatchAndBufferAgree();
    void oneResult();
    void duplicatesAcrossForms();
    void textsAreCutAtCharacters();
    void wordsOutOfRange();
    void checkFile();
    void cancelLeavesNoOutput();
    void fileErrors_data();
    void fileErrors();
    void sharedByThreads();
};

void TestCapi::openReportsTheFile()
{
    quvexa_error e;
    QVERIFY(!quvexa_open("/nonexistent/区划.mdb", &e));
    QCOMPARE(e.status, QUVEXA_ERROR_DATABASE);
    QVERIFY2(std::strstr(e.message, "/nonexistent/区划.mdb"), e.message);

    quvexa_checker *c = quvexa_open(QUVEXA_CAPI_DATABASE, &e);
    QVERIFY2(c, e.message);
    QCOMPARE(e.status, QUVEXA_OK);
    // The file's table is the built-in one: the same names, the same ids.
    Checker builtIn;
    QCOMPARE(quvexa_name_count(c), quvexa_name_count(builtIn.c));
    QVERIFY(quvexa_name_count(c) > 3000);
    QCOMPARE(quvexa_name(c, 0), "");
    QCOMPARE(quvexa_name(c, quvexa_name_count(c)), "");
    quvexa_close(c);
    quvexa_close(nullptr);
}

void TestCapi::argumentsAndOptions_data()
{
    QTest::addColumn<int>("today");
    QTest::addColumn<int>("ageOn");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("nullText");
    QTest::newRow("no calendar day") << 20250230 << 0 << 0 << false;
    QTest::newRow("age on no day") << 0 << 20251301 << 0 << false;
    QTest::newRow("negative threads") << 0 << 0 << -1 << false;
    QTest::newRow("text missing") << 0 << 0 << 0 << true;
}

void TestCapi::argumentsAndOptions()
{
    QFETCH(int, today);
    QFETCH(int, ageOn);
    QFETCH(int, threads);
    QFETCH(bool, nullText);
    Checker k;
    quvexa_check_options o = onDay(static_cast<std::uint32_t>(today));
    o.age_on = static_cast<std::uint32_t>(ageOn);
    o.threads = threads;
    quvexa_result r;
    quvexa_error e;
    QCOMPARE(quvexa_check(k.c, nullText ? nullptr : "11010519491231002X", 18, &o, &r, &e), QUVEXA_ERROR_ARGUMENT);
    QCOMPARE(e.status, QUVEXA_ERROR_ARGUMENT);
    QVERIFY(std::strlen(e.message) > 0);
    if (!nullText) {
        const char *texts[] = {"11010519491231002X"};
        QVERIFY(!quvexa_check_batch(k.c, texts, nullptr, 1, &o, &e));
        QCOMPARE(e.status, QUVEXA_ERROR_ARGUMENT);
    }
}

void TestCapi::olderOptionsStructKeepsDefaults()
{
    // A program built with a header whose struct ended after today: the
    // fields it does not know keep their defaults (duplicates on).
    Checker k;
    quvexa_check_options o = onDay(20250630);
    o.duplicates = 0;
    o.struct_size = offsetof(quvexa_check_options, today) + sizeof o.today;
    const char *texts[] = {"11010519491231002X", "110105491231002"};
    quvexa_batch *b = quvexa_check_batch(k.c, texts, nullptr, 2, &o, nullptr);
    QVERIFY(b);
    QCOMPARE(quvexa_batch_rows(b)[1].duplicate_of, 0);
    quvexa_batch_free(b);
    o.struct_size = 0;
    quvexa_error e;
    QCOMPARE(quvexa_check(k.c, "1", 1, &o, nullptr, &e), QUVEXA_ERROR_ARGUMENT);
}

void TestCapi::singleBatchAndBufferAgree()
{
    Checker k;
    const std::vector<std::string> texts = fixtureTexts();
    QVERIFY(texts.size() > 20);
    std::vector<const char *> pointers;
    std::vector<size_t> lengths;
    std::string data;
    std::vector<std::uint64_t> offsets{0};
    for (const std::string &t : texts) {
        pointers.push_back(t.c_str());
        lengths.push_back(t.size());
        data += t;
        offsets.push_back(data.size());
    }
    const quvexa_check_options o = onDay(20250630);
    quvexa_batch *byPointer = quvexa_check_batch(k.c, pointers.data(), lengths.data(), texts.size(), &o, nullptr);
    quvexa_batch *byBuffer = quvexa_check_buffer(k.c, data.data(), offsets.data(), texts.size(), &o, nullptr);
    QVERIFY(byPointer && byBuffer);
    QCOMPARE(quvexa_batch_size(byPointer), texts.size());
    QCOMPARE(std::memcmp(quvexa_batch_rows(byPointer), quvexa_batch_rows(byBuffer), texts.size() * sizeof(quvexa_row)),
             0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        quvexa_result one, fromBatch;
        QCOMPARE(quvexa_check(k.c, texts[i].c_str(), static_cast<size_t>(-1), &o, &one, nullptr), QUVEXA_OK);
        QCOMPARE(quvexa_batch_result(byPointer, i, &fromBatch, nullptr), QUVEXA_OK);
        one.duplicate_of = fromBatch.duplicate_of; // the single check has no batch to repeat
        QVERIFY2(sameResult(one, fromBatch), texts[i].c_str());
        // The cheap check says what the full one says.
        quvexa_verdict verdict;
        quvexa_doc_type type;
        char number[19];
        QCOMPARE(quvexa_check_verdict(k.c, texts[i].data(), texts[i].size(), o.today, &verdict, &type, number, nullptr),
                 QUVEXA_OK);
        QVERIFY2(verdict == one.verdict && type == one.doc_type && std::strcmp(number, one.number) == 0,
                 texts[i].c_str());
        char text[1024];
        quvexa_batch_notes_text(byPointer, i, QUVEXA_ENGLISH, text, sizeof text);
        QCOMPARE(std::string(text), notesOf(one, QUVEXA_ENGLISH));
        QCOMPARE(quvexa_batch_rows(byPointer)[i].has_notes != 0, one.note_count > 0);
    }
    quvexa_result r;
    QCOMPARE(quvexa_batch_result(byPointer, texts.size(), &r, nullptr), QUVEXA_ERROR_ARGUMENT);
    quvexa_batch_free(byPointer);
    quvexa_batch_free(byBuffer);

    // Offsets that go down are refused, not read.
    const std::uint64_t down[] = {0, 5, 3};
    quvexa_error e;
    QVERIFY(!quvexa_check_buffer(k.c, "0123456789", down, 2, nullptr, &e));
    QCOMPARE(e.status, QUVEXA_ERROR_ARGUMENT);
}

void TestCapi::oneResult()
{
    Checker k;
    quvexa_check_options o = onDay(20250630);
    o.age_on = 20241231; // the 75th birthday is reached the day after
    quvexa_result r;
    QCOMPARE(quvexa_check(k.c, " 110105491231002 ", static_cast<size_t>(-1), &o, &r, nullptr), QUVEXA_OK);
    QCOMPARE(r.verdict, QUVEXA_VALID_UPGRADED);
    QCOMPARE(r.valid, 1);
    QCOMPARE(r.number, "11010519491231002X");
    QCOMPARE(quvexa_name(k.c, r.province_name), "北京市");
    QCOMPARE(quvexa_name(k.c, r.county_name), "朝阳区");
    QCOMPARE(r.county_code, 110105u);
    QCOMPARE(r.birth_date, 19491231u);
    QCOMPARE(r.sex, QUVEXA_FEMALE);
    QCOMPARE(r.age, 74);
    QCOMPARE(r.note_count, 1u);
    QCOMPARE(r.notes[0].code, QUVEXA_NOTE_TRIMMED);
    QCOMPARE(notesOf(r, QUVEXA_CHINESE), std::string(quvexa_note_word(QUVEXA_NOTE_TRIMMED, QUVEXA_CHINESE)));
}

void TestCapi::duplicatesAcrossForms()
{
    Checker k;
    // The old and new forms and a lower-case x are one person; two numbers
    // sharing their first 15 digits are two.
    const char *texts[] = {"11010519491231002X", "110105194912310038", "110105491231002",   "",
                           "11010519491231002x", "110105194912310038", "110105194912310021"};
    quvexa_batch *b = quvexa_check_batch(k.c, texts, nullptr, 7, nullptr, nullptr);
    QVERIFY(b);
    const quvexa_row *rows = quvexa_batch_rows(b);
    const std::int64_t want[] = {-1, -1, 0, -1, 0, 1, -1};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(rows[i].duplicate_of, want[i]);
    QCOMPARE(quvexa_batch_duplicate_rows(b), 3);
    QCOMPARE(quvexa_batch_repeated_persons(b), 2);
    quvexa_batch_free(b);

    quvexa_check_options o;
    quvexa_check_options_init(&o);
    o.duplicates = 0;
    b = quvexa_check_batch(k.c, texts, nullptr, 7, &o, nullptr);
    QCOMPARE(quvexa_batch_rows(b)[2].duplicate_of, -1);
    QCOMPARE(quvexa_batch_duplicate_rows(b), 0);
    quvexa_batch_free(b);
}

void TestCapi::textsAreCutAtCharacters()
{
    // A buffer too small gets whole characters and the length it needed.
    char small[6]; // five bytes and the NUL: 与 and two bytes of 第
    const size_t needed = quvexa_duplicate_text(12, QUVEXA_CHINESE, small, sizeof small);
    QCOMPARE(needed, std::strlen("与第12行重复"));
    QCOMPARE(std::string(small), std::string("与"));
    QCOMPARE(quvexa_duplicate_text(12, QUVEXA_CHINESE, nullptr, 0), needed);
    char eight[8];
    quvexa_duplicate_text(12, QUVEXA_CHINESE, eight, sizeof eight);
    QCOMPARE(std::string(eight), std::string("与第1"));
}

void TestCapi::wordsOutOfRange()
{
    QCOMPARE(quvexa_verdict_word(static_cast<quvexa_verdict>(QUVEXA_VERDICT_COUNT), QUVEXA_CHINESE), "");
    QCOMPARE(quvexa_doc_type_word(static_cast<quvexa_doc_type>(QUVEXA_DOC_TYPE_COUNT), QUVEXA_ENGLISH), "");
    QCOMPARE(quvexa_sex_word(QUVEXA_SEX_UNKNOWN, QUVEXA_ENGLISH), "");
    QCOMPARE(quvexa_column_header(static_cast<quvexa_column>(QUVEXA_COLUMN_COUNT), QUVEXA_CHINESE), "");
    QCOMPARE(quvexa_column_header(QUVEXA_COLUMN_VERDICT, QUVEXA_ENGLISH), "verdict");
    QCOMPARE(quvexa_version(), QUVEXA_VERSION_TEXT);
}

namespace {

struct Calls {
    int progress = 0;
    int cancelAfter = -1;
};

int onProgress(const quvexa_progress *p, void *user)
{
    auto *calls = static_cast<Calls *>(user);
    ++calls->progress;
    if (p->bytes_total >= 0 && p->bytes_done > p->bytes_total)
        return 1;
    return calls->cancelAfter >= 0 && calls->progress > calls->cancelAfter;
}

QString writeList(const QTemporaryDir &dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("名单 2026.csv"));
    QByteArray text = "姓名,身份证号码\n";
    for (int i = 0; i < rows; ++i)
        text += i % 3 == 0 ? "张三,11010519491231002X\n" : i % 3 == 1 ? "张三,110105491231002\n" : "张三,123\n";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return {};
    return path;
}

} // namespace

void TestCapi::checkFile()
{
    QTemporaryDir dir;
    const QString in = writeList(dir, 3000);
    const QString out = dir.filePath(QStringLiteral("已核对.csv"));
    Checker k;
    quvexa_file_options o;
    quvexa_file_options_init(&o);
    o.today = 20250630;
    o.threads = 2;
    Calls calls;
    quvexa_summary s;
    quvexa_error e;
    QCOMPARE(quvexa_check_file(k.c, in.toUtf8(), out.toUtf8(), &o, onProgress, &calls, &s, &e), QUVEXA_OK);
    QVERIFY(calls.progress >= 1);
    QCOMPARE(s.rows, 3000);
    QCOMPARE(s.verdicts[QUVEXA_VALID], 1000);
    QCOMPARE(s.verdicts[QUVEXA_VALID_UPGRADED], 1000);
    QCOMPARE(s.verdicts[QUVEXA_BAD_LENGTH], 1000);
    QCOMPARE(s.duplicate_rows, 1999);
    QCOMPARE(s.repeated_persons, 1);
    QCOMPARE(s.column, 1);
    QCOMPARE(s.heading, "身份证号码");
    QCOMPARE(s.header_row, 1);
    QVERIFY(QFileInfo(out).size() > 3000 * 40);

    // Counts only: no output asked for, none written.
    o.summary_only = 1;
    QCOMPARE(quvexa_check_file(k.c, in.toUtf8(), nullptr, &o, nullptr, nullptr, &s, &e), QUVEXA_OK);
    QCOMPARE(s.verdicts[QUVEXA_BAD_LENGTH], 1000);
}

void TestCapi::cancelLeavesNoOutput()
{
    QTemporaryDir dir;
    const QString in = writeList(dir, 400000);
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    Checker k;
    Calls calls;
    calls.cancelAfter = 0;
    quvexa_summary s;
    quvexa_error e;
    QCOMPARE(quvexa_check_file(k.c, in.toUtf8(), out.toUtf8(), nullptr, onProgress, &calls, &s, &e),
             QUVEXA_ERROR_CANCELLED);
    QCOMPARE(e.status, QUVEXA_ERROR_CANCELLED);
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left
}

void TestCapi::fileErrors_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("column");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("status");
    QTest::newRow("no such file") << QStringLiteral("没有.csv") << QByteArray() << QByteArray()
                                  << int(QUVEXA_ERROR_INPUT);
    QTest::newRow("no such column") << QString() << QByteArray("出生地") << QByteArray() << int(QUVEXA_ERROR_OPTION);
    QTest::newRow("unknown encoding") << QString() << QByteArray() << QByteArray("ebcdic") << int(QUVEXA_ERROR_OPTION);
}

void TestCapi::fileErrors()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, column);
    QFETCH(QByteArray, encoding);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString in = input.isEmpty() ? writeList(dir, 10) : dir.filePath(input);
    Checker k;
    quvexa_file_options o;
    quvexa_file_options_init(&o);
    o.summary_only = 1;
    o.column = column.isEmpty() ? nullptr : column.constData();
    o.input_encoding = encoding.isEmpty() ? nullptr : encoding.constData();
    quvexa_summary s;
    quvexa_error e;
    QCOMPARE(int(quvexa_check_file(k.c, in.toUtf8(), nullptr, &o, nullptr, nullptr, &s, &e)), status);
    QCOMPARE(int(e.status), status);
    QVERIFY(std::strlen(e.message) > 0);
    if (!input.isEmpty())
        QVERIFY2(std::strstr(e.message, input.toUtf8().constData()), e.message);
}

void TestCapi::sharedByThreads()
{
    // One checker, many threads: single checks and batches at once give
    // what one thread gives.
    Checker k;
    const std::vector<std::string> texts = fixtureTexts();
    const quvexa_check_options o = onDay(20250630);
    std::vector<quvexa_result> alone(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        quvexa_check(k.c, texts[i].c_str(), static_cast<size_t>(-1), &o, &alone[i], nullptr);
    std::vector<const char *> pointers;
    for (const std::string &t : texts)
        pointers.push_back(t.c_str());
    std::atomic<int> differences{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                if (t % 2 == 0) {
                    for (std::size_t i = 0; i < texts.size(); ++i) {
                        quvexa_result r;
                        quvexa_check(k.c, texts[i].c_str(), static_cast<size_t>(-1), &o, &r, nullptr);
                        differences += sameResult(r, alone[i]) ? 0 : 1;
                    }
                } else {
                    quvexa_check_options two = o;
                    two.threads = 2;
                    quvexa_batch *b = quvexa_check_batch(k.c, pointers.data(), nullptr, texts.size(), &two, nullptr);
                    for (std::size_t i = 0; i < texts.size(); ++i)
                        differences += quvexa_batch_rows(b)[i].verdict == alone[i].verdict ? 0 : 1;
                    quvexa_batch_free(b);
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(differences.load(), 0);
}

QTEST_GUILESS_MAIN(TestCapi)
#include "tst_capi.moc"
