// The values a row's own columns hold, read as clerks and spreadsheets
// write them, and what the 核对 column says against the number; the age in
// completed years around the birthday, 29 February included.

#include "identity/age.h"
#include "identity/deepcheck.h"
#include "listcheck/check/cellvalues.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/input/fieldscanner.h"

#include <QTest>

#include <string>

// Each test slot reads its rows from the matching _data slot.
class TestRowValues : public QObject {
    Q_OBJECT

private slots:
    void spellings_data();
    void spellings();
    void crossCheckText_data();
    void crossCheckText();
    void columnsByHeader_data();
    void columnsByHeader();
    void ages_data();
    void ages();
};

// kind: "sex" or "date"; expected: "male", "female", yyyymmdd (dd 00 for
// a month), "blank" or "unreadable".
void TestRowValues::spellings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // Both helpers tag each row with its kind, so one test slot can read sexes and dates alike.
    const auto sex = [](const char *name, const char *text, const char *expected) {
        QTest::newRow(name) << QStringLiteral("sex") << QByteArray(text) << QString::fromUtf8(expected);
    };
    const auto date = [](const char *name, const char *text, const char *expected) {
        QTest::newRow(name) << QStringLiteral("date") << QByteArray(text) << QString::fromUtf8(expected);
    };
    sex("男", "男", "male");
    // Blanks are trimmed around the word, including an ideographic space.
    sex("女性 with blanks", " 女性\u3000", "female");
    sex("M", "M", "male");
    sex("f", "f", "female");
    sex("Male", "Male", "male");
    sex("FEMALE", "FEMALE", "female");
    // The codes 1 and 2 read as male and female.
    sex("code 1", "1", "male");
    sex("code 2", "2", "female");
    sex("blank", "  ", "blank");
    sex("unknown word", "未知", "unreadable");
    // A cell holding both words is unreadable rather than read as either sex.
    sex("男女", "男女", "unreadable");

    date("ISO", "1990-01-31", "19900131");
    date("slashes, no zeros", "1990/1/5", "19900105");
    date("dots", "1990.12.5", "19901205");
    date("eight digits", "19900131", "19900131");
    date("年月日", "1990年1月31日", "19900131");
    date("with a time", "1990-01-31 00:00:00", "19900131");
    // A year and a month alone read with day 00.
    date("month with dash", "1990-01", "19900100");
    date("six digits", "199001", "19900100");
    date("年月", "1990年1月", "19900100");
    // A spreadsheet serial number reads as a date, and its fraction, a time of day, is dropped.
    date("Excel serial", "32874", "19900101");
    date("serial with time", "32874.5", "19900101");
    date("serial on 29 Feb 2000", "36585", "20000229");
    // A day the calendar lacks, a thirteenth month, mixed separators, free text and seven digits
    // are all unreadable rather than blank.
    date("no such day", "1990-02-30", "unreadable");
    date("month 13", "199013", "unreadable");
    date("mixed separators", "1990-01/31", "unreadable");
    date("text", "不详", "unreadable");
    date("seven digits", "1990013", "unreadable");
    date("blank", "", "blank");
}

// Only Blank and Unreadable are checked as kinds; any other kind counts as read. Dates print
// through QString::number, so a month-only value compares as its yyyymm00 form.
void TestRowValues::spellings()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    QString got;
    if (kind == QLatin1String("sex")) {
        const listcheck::SexValue v = listcheck::readSex(view);
        got = v.kind == listcheck::ValueKind::Blank      ? QStringLiteral("blank")
            : v.kind == listcheck::ValueKind::Unreadable ? QStringLiteral("unreadable")
            : v.male                                     ? QStringLiteral("male")
                                                         : QStringLiteral("female");
    } else {
        const listcheck::DateValue v = listcheck::readDate(view);
        got = v.kind == listcheck::ValueKind::Blank      ? QStringLiteral("blank")
            : v.kind == listcheck::ValueKind::Unreadable ? QStringLiteral("unreadable")
                                                         : QString::number(v.date);
    }
    QCOMPARE(got, expected);
}

// Each row gives the number, the sex and birth cells, the text the cross-check should write, and
// how many of the two cells should count as unreadable.
void TestRowValues::crossCheckText_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("sex");
    QTest::addColumn<QByteArray>("birth");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("unreadable");
    // 11010519491231002X: a woman born 1949-12-31.
    const QByteArray woman = "11010519491231002X";
    QTest::newRow("all agree") << woman << QByteArray("女") << QByteArray("1949/12/31") << QString() << 0;
    // A month-only birth cell agrees when the number's month is the same.
    QTest::newRow("the month agrees") << woman << QByteArray("F") << QByteArray("1949年12月") << QString() << 0;
    // A blank birth cell is not compared, so only the sex mismatch is written.
    QTest::newRow("sex differs") << woman << QByteArray("男") << QByteArray() << QStringLiteral("性别不符：号码为女")
                                 << 0;
    // When both differ, the sex mismatch comes first and the two are joined by "；".
    QTest::newRow("both differ") << woman << QByteArray("male") << QByteArray("19491230")
                                 << QStringLiteral("性别不符：号码为女；出生日期不符：号码为1949-12-31") << 0;
    QTest::newRow("the month differs") << woman << QByteArray() << QByteArray("1949-11")
                                       << QStringLiteral("出生日期不符：号码为1949-12-31") << 0;
    // Unreadable cells write no text and produce no mismatch; each one counts once, two here.
    QTest::newRow("unreadable values are left alone")
        << woman << QByteArray("?") << QByteArray("last winter") << QString() << 2;
    // A 15-digit number is compared through its upgraded reading.
    QTest::newRow("upgraded 15 digits") << QByteArray("110105491231002") << QByteArray("男") << QByteArray()
                                        << QStringLiteral("性别不符：号码为女") << 0;
    // A number that fails its check gives nothing to compare, so even readable cells write no text
    // and count as neither mismatched nor unreadable.
    QTest::newRow("a wrong check character: nothing to hold them against")
        << QByteArray("110105194912310021") << QByteArray("男") << QByteArray("2000-01-01") << QString() << 0;
}

// The number is deep-checked against a fixed day, and the cells are compared with that result in
// Chinese. The outcome's mismatch flag must be true exactly when text was written.
void TestRowValues::crossCheckText()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, sex);
    QFETCH(QByteArray, birth);
    QFETCH(QString, expected);
    QFETCH(int, unreadable);
    const identity::DeepResult r = identity::deepCheck(
        std::string_view(number.constData(), static_cast<std::size_t>(number.size())), 20250630, nullptr);
    std::string text;
    const listcheck::CrossOutcome outcome = listcheck::appendCrossCheck(
        text, std::string_view(sex.constData(), static_cast<std::size_t>(sex.size())),
        std::string_view(birth.constData(), static_cast<std::size_t>(birth.size())), r, identity::Language::Chinese);
    QCOMPARE(QString::fromStdString(text), expected);
    QCOMPARE(outcome.mismatch, !expected.isEmpty());
    QCOMPARE(outcome.unreadable, unreadable);
}

// Sex and birth columns are found by their header names, or by options; -1 means no column was
// found.
void TestRowValues::columnsByHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("numberColumn");
    QTest::addColumn<QString>("sexOption");
    QTest::addColumn<QString>("birthOption");
    QTest::addColumn<int>("sex");
    QTest::addColumn<int>("birth");
    QTest::newRow("Chinese names") << QByteArray("姓名,性别,身份证号码,出生年月") << 2 << QString() << QString() << 1
                                   << 3;
    // A quoted header cell is matched without its quotes.
    QTest::newRow("English names, quoted")
        << QByteArray("\"Date of Birth\",id,Gender") << 1 << QString() << QString() << 2 << 0;
    QTest::newRow("none") << QByteArray("姓名,身份证号码,地址") << 1 << QString() << QString() << -1 << -1;
    // A numeric option counts columns from one, so "4" gives index 3; a text option names a header
    // cell, so "c" gives index 2.
    QTest::newRow("by the options") << QByteArray("a,b,c,d") << 0 << QStringLiteral("4") << QStringLiteral("c") << 3
                                    << 2;
}

void TestRowValues::columnsByHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(int, numberColumn);
    QFETCH(QString, sexOption);
    QFETCH(QString, birthOption);
    QFETCH(int, sex);
    QFETCH(int, birth);
    listcheck::CrossColumns columns;
    QString error;
    std::vector<std::string> fields;
    // The vector is resized to the count split returns, so only the header's own fields reach
    // findCrossColumns.
    fields.resize(
        listcheck::CsvScanner(',').split(std::string_view(header.constData(), std::size_t(header.size())), fields));
    // The error text is printed if the search fails.
    QVERIFY2(listcheck::findCrossColumns(fields, ',', numberColumn, sexOption, birthOption, &columns, &error),
             qPrintable(error));
    QCOMPARE(columns.sex, sex);
    QCOMPARE(columns.birth, birth);
}

// Completed years as completedYears counts them: the birthday itself does not yet add the year,
// the day after does.
void TestRowValues::ages_data()
{
    QTest::addColumn<uint>("birth");
    QTest::addColumn<uint>("on");
    QTest::addColumn<int>("age");
    QTest::newRow("the day before the 18th birthday") << 20000615u << 20180614u << 17;
    QTest::newRow("the 18th birthday itself") << 20000615u << 20180615u << 17;
    QTest::newRow("the day after the 18th birthday") << 20000615u << 20180616u << 18;
    QTest::newRow("later that year") << 20000615u << 20181231u << 18;
    QTest::newRow("early the next year") << 20000615u << 20190101u << 18;
    // For a 29 February birth the year is added only after 29 February in a leap year, and from 1
    // March in a common year.
    QTest::newRow("29 Feb, leap year, on 29 Feb") << 20000229u << 20040229u << 3;
    QTest::newRow("29 Feb, leap year, on 1 Mar") << 20000229u << 20040301u << 4;
    QTest::newRow("29 Feb, common year, on 28 Feb") << 20000229u << 20010228u << 0;
    QTest::newRow("29 Feb, common year, on 1 Mar") << 20000229u << 20010301u << 1;
    QTest::newRow("29 Feb, common year, 27 Feb") << 20000229u << 20030227u << 2;
    QTest::newRow("born 31 Dec, on 1 Jan") << 19491231u << 20250101u << 75;
    QTest::newRow("the day of birth") << 20250630u << 20250630u << 0;
    // A birth after the given day yields -1.
    QTest::newRow("not yet born") << 20250701u << 20250630u << -1;
}

// completedYears takes the birth day and the day the age is taken on, both in yyyymmdd form.
void TestRowValues::ages()
{
    QFETCH(uint, birth);
    QFETCH(uint, on);
    QFETCH(int, age);
    QCOMPARE(identity::completedYears(birth, on), age);
}

// The tests run with a core application and no GUI.
QTEST_GUILESS_MAIN(TestRowValues)
#include "tst_rowvalues.moc"
