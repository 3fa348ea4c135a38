// The number's rules on bytes (identity/numbercore.h), held against
// references that do not share their code: the MOD 11-2 property of the
// whole number, QDate's calendar, and every byte for the character classes.

#include "identity/numbercore.h"

#include <QDate>
#include <QTest>

#include <random>
#include <string>

namespace core = identity::core;

class TestNumberCore : public QObject {
    Q_OBJECT

private slots:
    void checkCharacterCompletesMod11_2();
    void checkCharacterRejects_data();
    void checkCharacterRejects();
    void upgrade_data();
    void upgrade();
    void calendarDayAsQDate();
    void characterClasses();
    void fullWidthForms();
    void regionKeys_data();
    void regionKeys();
};

void TestNumberCore::checkCharacterCompletesMod11_2()
{
    // ISO 7064 MOD 11-2: with the check character's value (X for 10), the
    // sum of every position's value times 2^(18-p) is 1 modulo 11. Weights
    // worked out here, not read from the core.
    int weight[core::kLength];
    for (int p = core::kLength - 1, w = 1; p >= 0; --p, w = w * 2 % 11)
        weight[p] = w;
    std::mt19937 random(11643);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int n = 0; n < 100000; ++n) {
        char number[core::kLength];
        for (int i = 0; i < core::kBodyLength; ++i)
            number[i] = char('0' + digit(random));
        number[core::kCheckOffset] = core::checkCharacter(number);
        int sum = 0;
        for (int p = 0; p < core::kLength; ++p)
            sum += (number[p] == 'X' ? 10 : number[p] - '0') * weight[p];
        QVERIFY2(sum % 11 == 1, std::string(number, core::kLength).c_str());
    }
}

void TestNumberCore::checkCharacterRejects_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("byte");
    // The neighbours of the digits, bytes of UTF-8 sequences, NUL and X: at
    // the first, a middle and the last position of the body.
    for (int position : {0, 8, 15, 16}) {
        for (int byte : {int('/'), int(':'), 0x00, 0x80, 0xBC, 0xFF, int('X'), int(' ')})
            QTest::addRow("0x%02x at %d", byte, position) << position << byte;
    }
}

void TestNumberCore::checkCharacterRejects()
{
    QFETCH(int, position);
    QFETCH(int, byte);
    char body[] = "11010519491231002";
    QCOMPARE(core::weightedSum(body), 167); // GB 11643's example
    body[position] = char(byte);
    QCOMPARE(core::weightedSum(body), -1);
    QCOMPARE(core::checkCharacter(body), '\0');
}

void TestNumberCore::upgrade_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("upgraded"); // empty: no upgrade
    QTest::newRow("standard example") << QByteArray("110105491231002") << QByteArray("11010519491231002X");
    // "19" alone weighs 2 * 1 + 1 * 9 = 11: remainder 0.
    QTest::newRow("all zeros") << QByteArray("000000000000000") << QByteArray("000000190000000001");
    QTest::newRow("X last") << QByteArray("11010549123100X") << QByteArray();
    QTest::newRow("slash first") << QByteArray("/10105491231002") << QByteArray();
    QTest::newRow("colon in the date") << QByteArray("1101054912:1002") << QByteArray();
    QTest::newRow("high byte") << QByteArray("110105491231\x80"
                                             "02")
                               << QByteArray();
}

void TestNumberCore::upgrade()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, upgraded);
    QCOMPARE(old.size(), core::kOldLength);
    char out[core::kLength + 1] = "untouched untouch";
    const bool done = core::upgrade(old.constData(), out);
    QCOMPARE(done, !upgraded.isEmpty());
    if (done)
        QCOMPARE(QByteArray(out, core::kLength), upgraded);
    else
        QCOMPARE(QByteArray(out), QByteArray("untouched untouch"));
}

void TestNumberCore::calendarDayAsQDate()
{
    // Every year with months 0-13 and days 0-32; QDate has no year 0.
    for (int year = 0; year <= 9999; ++year) {
        char number[] = "110105yyyymmdd0010";
        for (int i = 3, rest = year; i >= 0; --i, rest /= 10)
            number[core::kBirthYear.offset + i] = char('0' + rest % 10);
        for (int month = 0; month <= 13; ++month) {
            number[core::kBirthMonth.offset] = char('0' + month / 10);
            number[core::kBirthMonth.offset + 1] = char('0' + month % 10);
            for (int day = 0; day <= 32; ++day) {
                number[core::kBirthDay.offset] = char('0' + day / 10);
                number[core::kBirthDay.offset + 1] = char('0' + day % 10);
                const bool valid = year != 0 && QDate(year, month, day).isValid();
                if (core::isCalendarDay(year, month, day) != valid
                    || core::birthDate(number) != (valid ? std::uint32_t(year * 10000 + month * 100 + day) : 0u))
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day)));
            }
        }
        if (year != 0 && core::isLeapYear(year) != QDate::isLeapYear(year))
            QFAIL(qPrintable(QStringLiteral("leap year %1").arg(year)));
    }
}

void TestNumberCore::characterClasses()
{
    // Every byte: the digits, X in either case, and the odd digits that
    // mark a man, and nothing else.
    const std::string numberCharacters = "0123456789Xx";
    const std::string odd = "13579";
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        QVERIFY2(core::isNumberCharacter(b) == (numberCharacters.find(c) != std::string::npos),
                 qPrintable(QString::number(b)));
        QVERIFY2(core::isMale(c) == (odd.find(c) != std::string::npos), qPrintable(QString::number(b)));
    }
    QVERIFY(!core::isNumberCharacter(-1));
    QVERIFY(!core::isNumberCharacter('X' + 0x100));
}

void TestNumberCore::fullWidthForms()
{
    // Every character of the Basic Multilingual Plane: the forms U+FF01-U+FF5E
    // stand for the ASCII character Unicode's compatibility mapping gives
    // them, whole only; anything else for none.
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QString character(QChar(static_cast<char16_t>(cp)));
        const QByteArray utf8 = character.toUtf8() + "0";
        const auto *p = reinterpret_cast<const unsigned char *>(utf8.constData());
        const bool form = cp >= 0xFF01 && cp <= 0xFF5E;
        const QString ascii = character.normalized(QString::NormalizationForm_KC);
        const char expected = form && ascii.size() == 1 ? static_cast<char>(ascii.at(0).unicode()) : '\0';
        if (form && (ascii.size() != 1 || ascii.at(0).unicode() < 0x21 || ascii.at(0).unicode() > 0x7E))
            QFAIL(qPrintable(QStringLiteral("U+%1 maps to no ASCII character").arg(uint(cp), 4, 16)));
        if (core::fullWidthAscii(p, static_cast<std::size_t>(utf8.size())) != expected
            || core::fullWidthAscii(p, static_cast<std::size_t>(utf8.size() - 2)) != '\0')
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(cp), 4, 16)));
    }
    QCOMPARE(core::fullWidthAscii(reinterpret_cast<const unsigned char *>("7"), 1), '\0');
}

void TestNumberCore::regionKeys_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<uint>("county");
    QTest::addColumn<uint>("city");
    QTest::addColumn<uint>("province");
    QTest::newRow("Beijing, Chaoyang") << QByteArray("11010519491231002X") << 110105u << 110100u << 110000u;
    QTest::newRow("a city's own row") << QByteArray("440300") << 440300u << 440300u << 440000u;
    QTest::newRow("a province's own row") << QByteArray("650000") << 650000u << 650000u << 650000u;
    QTest::newRow("largest") << QByteArray("999999") << 999999u << 999900u << 990000u;
    QTest::newRow("leading zeros") << QByteArray("000199") << 199u << 100u << 0u;
}

void TestNumberCore::regionKeys()
{
    QFETCH(QByteArray, number);
    QFETCH(uint, county);
    QFETCH(uint, city);
    QFETCH(uint, province);
    QCOMPARE(core::countyKey(number.constData()), county);
    QCOMPARE(core::regionKey(county, core::RegionLevel::County), county);
    QCOMPARE(core::cityKey(county), city);
    QCOMPARE(core::provinceKey(county), province);
}

QTEST_APPLESS_MAIN(TestNumberCore)
#include "tst_numbercore.moc"
