// The identity number rules, as tables of cases.

#include "identity/idrules.h"

#include <QTest>

using namespace identity;

class TestIdRules : public QObject
{
    Q_OBJECT

private slots:
    void checkCharacter_data();
    void checkCharacter();
    void upgrade_data();
    void upgrade();
    void birthDate_data();
    void birthDate();
    void sex_data();
    void sex();
    void keyFilter_data();
    void keyFilter();
    void trimSpaces_data();
    void trimSpaces();
};

void TestIdRules::checkCharacter_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("check");

    // GB 11643's example: weighted sum 167, remainder 2.
    QTest::newRow("standard example") << "11010519491231002" << "X";
    // One body for each of the eleven remainders of the weighted sum modulo 11
    // (month 13 is not looked at); the check character is "10X98765432"[r].
    QTest::newRow("r=0") << "11010519491301006" << "1";
    QTest::newRow("r=1") << "11010519491301001" << "0";
    QTest::newRow("r=2") << "11010519491301007" << "X";
    QTest::newRow("r=3") << "11010519491301002" << "9";
    QTest::newRow("r=4") << "11010519491301008" << "8";
    QTest::newRow("r=5") << "11010519491301003" << "7";
    QTest::newRow("r=6") << "11010519491301009" << "6";
    QTest::newRow("r=7") << "11010519491301004" << "5";
    QTest::newRow("r=8") << "11010519491301018" << "4";
    QTest::newRow("r=9") << "11010519491301005" << "3";
    QTest::newRow("r=10") << "11010519491301000" << "2";
    QTest::newRow("all zeros") << "00000000000000000" << "1";
    QTest::newRow("all nines, largest sum 900") << "99999999999999999" << "3";
    // Position 18 and beyond are not read.
    QTest::newRow("whole number") << "11010519491231002X" << "X";
    QTest::newRow("longer text") << "11010519491231002X999" << "X";
    // No check character can be formed: the empty text, which matches nothing.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("16 digits") << "1101051949123100" << "";
    QTest::newRow("X inside") << "1101051949123100X" << "";
    QTest::newRow("x inside") << "110105194912310x2" << "";
    QTest::newRow("space inside") << "11010519491 31002" << "";
    QTest::newRow("full-width digit") << QString::fromUtf8("1101051949123100２") << "";
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("1101051949123100٢") << "";
}

void TestIdRules::checkCharacter()
{
    QFETCH(QString, body);
    QFETCH(QString, check);
    QCOMPARE(IdJY(body), check);
}

void TestIdRules::upgrade_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("upgraded");
    QTest::newRow("standard example") << "110105491231002" << "11010519491231002X";
    QTest::newRow("remainder 1") << "110105491301001" << "110105194913010010";
    QTest::newRow("century is always 19") << "110105001231002" << "110105190012310026";
}

void TestIdRules::upgrade()
{
    QFETCH(QString, old);
    QFETCH(QString, upgraded);
    const QString result = OldToNew(old);
    QCOMPARE(result, upgraded);
    QCOMPARE(IdJY(result.left(17)), result.right(1));
}

void TestIdRules::birthDate_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::newRow("standard example") << "11010519491231002X" << "1949" << "12" << "31";
    QTest::newRow("month 00 kept") << "110105194900010097" << "1949" << "00" << "01";
    QTest::newRow("month 13 kept") << "110105194913010010" << "1949" << "13" << "01";
    QTest::newRow("8 characters") << "11010519" << "19" << "" << "";
    QTest::newRow("12 characters") << "110105194912" << "1949" << "12" << "";
    QTest::newRow("13 characters") << "1101051949123" << "1949" << "12" << "3";
    QTest::newRow("6 characters") << "110105" << "" << "" << "";
    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("not digits, unchanged") << "110105ab c9x1y2" << "ab c" << "9x" << "1y";
}

void TestIdRules::birthDate()
{
    QFETCH(QString, number);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QCOMPARE(iYear(number), year);
    QCOMPARE(iMonth(number), month);
    QCOMPARE(iDay(number), day);
}

void TestIdRules::sex_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("sex");
    QTest::newRow("2 at 17: woman") << "11010519491231002X" << "女";
    QTest::newRow("1 at 17: man") << "110105194913010010" << "男";
    QTest::newRow("9 at 17: man") << "11010519491231009" << "男";
    QTest::newRow("0 at 17: woman") << "11010519491231000X" << "女";
    QTest::newRow("X at 17: woman") << "1101051949123100X" << "女";
    QTest::newRow("space at 17: woman") << "1101051949123100 5" << "女";
    QTest::newRow("full-width 1 at 17: woman") << QString::fromUtf8("1101051949123100１") << "女";
    QTest::newRow("16 characters: woman") << "1101051949123101" << "女";
    QTest::newRow("empty: woman") << "" << "女";
}

void TestIdRules::sex()
{
    QFETCH(QString, number);
    QFETCH(QString, sex);
    QCOMPARE(iSex(number), sex);
}

void TestIdRules::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("X") << 88 << 88;
    QTest::newRow("x") << 120 << 120;
    QTest::newRow("0") << 48 << 48;
    QTest::newRow("5") << 53 << 53;
    QTest::newRow("9") << 57 << 57;
    QTest::newRow("backspace") << 8 << 8;
    QTest::newRow("/") << 47 << 0;
    QTest::newRow(":") << 58 << 0;
    QTest::newRow("A") << 65 << 0;
    QTest::newRow("W") << 87 << 0;
    QTest::newRow("Y") << 89 << 0;
    QTest::newRow("w") << 119 << 0;
    QTest::newRow("space") << 32 << 0;
    QTest::newRow("Enter") << 13 << 0;
    QTest::newRow("Ctrl+V") << 22 << 0;
    QTest::newRow("0 itself") << 0 << 0;
    QTest::newRow("negative") << -1 << 0;
    QTest::newRow("full-width 1") << 0xFF11 - 0x10000 << 0;
}

void TestIdRules::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QCOMPARE(int(CkSFZ(KeyCode(key))), result);
}

void TestIdRules::trimSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("spaces only") << "   " << "";
    QTest::newRow("both ends") << "  12 3  " << "12 3";
    QTest::newRow("tab stays") << "\t123\t" << "\t123\t";
    QTest::newRow("ideographic space stays") << QString::fromUtf8("\u3000123") << QString::fromUtf8("\u3000123");
}

void TestIdRules::trimSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(identity::trimSpaces(text), trimmed);
}

QTEST_GUILESS_MAIN(TestIdRules)
#include "tst_idrules.moc"
