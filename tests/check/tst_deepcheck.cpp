// The deep check of one number text: a table of verdicts and of the
// precedence between faults.

#include "identity/deepcheck.h"
#include "identity/words.h"

#include <QTest>

#include <set>

using identity::Verdict;

Q_DECLARE_METATYPE(identity::Verdict)

namespace {

// Region table stand-in: the county codes the cases treat as known.
class KnownCounties : public identity::CountyCodes {
public:
    bool hasCounty(std::uint32_t code) const override { return m_codes.count(code) > 0; }

private:
    std::set<std::uint32_t> m_codes = {110000, 110100, 110105};
};

} // namespace

class TestDeepCheck : public QObject {
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void spreadsheetDigits_data();
    void spreadsheetDigits();
    void words();
    void qstringWrapper();
};

void TestDeepCheck::verdict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("number");    // the 18-character column, empty for none
    QTest::addColumn<QString>("birthDate"); // yyyy-MM-dd, empty for none
    QTest::addColumn<int>("notes");

    const int none = identity::NoteNone;
    const int trimmed = identity::NoteTrimmed;
    const int normalised = identity::NoteNormalised;
    const QString x = QStringLiteral("11010519491231002X");
    const QString xDate = QStringLiteral("1949-12-31");

    QTest::newRow("valid") << x << Verdict::Valid << x << xDate << none;
    QTest::newRow("valid, digit check") << "110105194912310038" << Verdict::Valid << "110105194912310038" << xDate
                                        << none;
    QTest::newRow("15 digits upgraded") << "110105491231002" << Verdict::ValidUpgraded << x << xDate << none;
    QTest::newRow("trimmed: space and tab") << " 11010519491231002X\t" << Verdict::Valid << x << xDate << trimmed;
    QTest::newRow("trimmed: U+3000 and U+00A0")
        << QString::fromUtf8("\u300011010519491231002X\u00a0") << Verdict::Valid << x << xDate << trimmed;
    QTest::newRow("full-width digits and X")
        << QString::fromUtf8("１１０１０５１９４９１２３１００２Ｘ") << Verdict::Valid << x << xDate << normalised;
    QTest::newRow("full-width 15 digits, trimmed") << QString::fromUtf8(" １１０１０５４９１２３１００２ ")
                                                   << Verdict::ValidUpgraded << x << xDate << (normalised | trimmed);

    QTest::newRow("blank: empty") << "" << Verdict::Blank << ""
                                  << "" << none;
    QTest::newRow("blank: only blanks") << QString::fromUtf8(" \t\u3000\u00a0 ") << Verdict::Blank << ""
                                        << "" << trimmed;

    QTest::newRow("spreadsheet: 1.10105E+17") << "1.10105E+17" << Verdict::SpreadsheetDamaged << ""
                                              << "" << none;
    QTest::newRow("spreadsheet: 1E+17") << "1E+17" << Verdict::SpreadsheetDamaged << ""
                                        << "" << none;
    QTest::newRow("spreadsheet: comma, lower e") << "1,10105e+17" << Verdict::SpreadsheetDamaged << ""
                                                 << "" << none;
    QTest::newRow("spreadsheet: 15 digits, E+14") << "1.10105E+14" << Verdict::SpreadsheetDamaged << ""
                                                  << "" << none;
    // Zeroed last digits cannot be told from a typing error.
    QTest::newRow("spreadsheet zeroes: bad check") << "110105194912310000" << Verdict::BadCheck << ""
                                                   << "" << none;
    QTest::newRow("E inside 18 characters: bad character") << "1101051949123E0021" << Verdict::BadCharacter << ""
                                                           << "" << none;

    QTest::newRow("bad length: 16") << "1101051949123100" << Verdict::BadLength << ""
                                    << "" << none;
    QTest::newRow("bad length: 19") << "11010519491231002X1" << Verdict::BadLength << ""
                                    << "" << none;
    QTest::newRow("bad length before bad character") << "ABC" << Verdict::BadLength << ""
                                                     << "" << none;
    QTest::newRow("bad length: inner space") << "110105 19491231002X" << Verdict::BadLength << ""
                                             << "" << none;

    QTest::newRow("bad character: letter last") << "11010519491231002A" << Verdict::BadCharacter << ""
                                                << "" << none;
    QTest::newRow("bad character: X inside") << "1101051949123100X2" << Verdict::BadCharacter << ""
                                             << "" << none;
    QTest::newRow("bad character: X in 15") << "11010549123100X" << Verdict::BadCharacter << ""
                                            << "" << none;
    QTest::newRow("bad character: full-width lower x")
        << QString::fromUtf8("11010519491231002ｘ") << Verdict::BadCharacter << ""
        << "" << none;
    QTest::newRow("bad character: Chinese") << QString::fromUtf8("11010519491231002号") << Verdict::BadCharacter << ""
                                            << "" << none;

    QTest::newRow("lower-case x corrected") << "11010519491231002x" << Verdict::LowercaseX << x << xDate << none;
    QTest::newRow("lower-case x before bad date") << "11010519491301007x" << Verdict::LowercaseX << "11010519491301007X"
                                                  << "" << none;
    QTest::newRow("x where the check is a digit: bad check") << "11010519491231000x" << Verdict::BadCheck << ""
                                                             << "" << none;
    QTest::newRow("bad check") << "110105194912310021" << Verdict::BadCheck << ""
                               << "" << none;
    QTest::newRow("bad check before bad date") << "110105194913010011" << Verdict::BadCheck << ""
                                               << "" << none;

    QTest::newRow("1900-02-29: not a leap year") << "110105190002290017" << Verdict::BadDate << "110105190002290017"
                                                 << "" << none;
    QTest::newRow("15 digits, 1900-02-29") << "110105000229001" << Verdict::BadDate << "110105190002290017"
                                           << "" << none;
    QTest::newRow("2000-02-29: leap year") << "110105200002290013" << Verdict::Valid << "110105200002290013"
                                           << "2000-02-29" << none;
    QTest::newRow("2004-02-29: leap year") << "110105200402290012" << Verdict::Valid << "110105200402290012"
                                           << "2004-02-29" << none;
    QTest::newRow("2003-02-29") << "110105200302290015" << Verdict::BadDate << "110105200302290015"
                                << "" << none;
    QTest::newRow("31 April") << "110105194904310011" << Verdict::BadDate << "110105194904310011"
                              << "" << none;
    QTest::newRow("month 00") << "110105194900010011" << Verdict::BadDate << "110105194900010011"
                              << "" << none;
    QTest::newRow("month 13") << "110105194913010010" << Verdict::BadDate << "110105194913010010"
                              << "" << none;
    QTest::newRow("day 00") << "110105194912000013" << Verdict::BadDate << "110105194912000013"
                            << "" << none;

    // The day of the check is 2024-06-30.
    QTest::newRow("born today") << "110105202406300010" << Verdict::Valid << "110105202406300010"
                                << "2024-06-30" << none;
    QTest::newRow("born tomorrow") << "110105202407010015" << Verdict::FutureDate << "110105202407010015"
                                   << "2024-07-01" << none;

    QTest::newRow("unknown county") << "999999194912310017" << Verdict::UnknownRegion << "999999194912310017" << xDate
                                    << none;
    QTest::newRow("future before unknown region") << "999999202407010010" << Verdict::FutureDate << "999999202407010010"
                                                  << "2024-07-01" << none;
}

void TestDeepCheck::spreadsheetDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("digits"); // what the spreadsheet's form still gives, empty for none
    QTest::addColumn<int>("lost");

    QTest::newRow("6 significant, E+17") << "1.10105E+17" << true << "110105000000000000" << 12;
    QTest::newRow("15 significant, E+17") << "1.10105199001011E+17" << true << "110105199001011000" << 3;
    QTest::newRow("LibreOffice: 3-digit exponent") << "8.10000197102089E+017" << true << "810000197102089000" << 3;
    QTest::newRow("comma as decimal mark") << "1,10105199001011E+017" << true << "110105199001011000" << 3;
    QTest::newRow("no fraction, no plus") << "1E17" << true << "100000000000000000" << 17;
    QTest::newRow("15 digits kept whole") << "1.10105491231002E+14" << true << "110105491231002" << 0;
    QTest::newRow("trimmed") << " 8.10000197102089E+017 " << true << "810000197102089000" << 3;
    QTest::newRow("past 18 digits: no digits") << "1.1E+18" << true << "" << 0;
    QTest::newRow("3-digit exponent, too large") << "1.1E+100" << true << "" << 0;
    QTest::newRow("more digits than the exponent: no digits") << "1.2345E+2" << true << "" << 0;
    QTest::newRow("4-digit exponent: not the form") << "1.1E+0017" << false << "" << 0;
    QTest::newRow("a very long exponent: not the form") << "1.1E+99999999999" << false << "" << 0;
    QTest::newRow("negative exponent: not the form") << "1.1E-17" << false << "" << 0;
}

void TestDeepCheck::spreadsheetDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, damaged);
    QFETCH(QString, digits);
    QFETCH(int, lost);

    const QByteArray utf8 = text.toUtf8();
    const identity::DeepResult r =
        identity::deepCheck(std::string_view(utf8.constData(), std::size_t(utf8.size())), 20240630, nullptr);
    QCOMPARE(r.verdict == Verdict::SpreadsheetDamaged, damaged);
    QCOMPARE(QString::fromLatin1(r.spreadsheetView().data(), qsizetype(r.spreadsheetView().size())), digits);
    QCOMPARE(int(r.spreadsheetLost), lost);
    QVERIFY(!r.hasNumber);
}

void TestDeepCheck::verdict()
{
    QFETCH(QString, text);
    QFETCH(Verdict, verdict);
    QFETCH(QString, number);
    QFETCH(QString, birthDate);
    QFETCH(int, notes);

    const KnownCounties counties;
    const QByteArray utf8 = text.toUtf8();
    const identity::DeepResult r =
        identity::deepCheck(std::string_view(utf8.constData(), std::size_t(utf8.size())), 20240630, &counties);
    QCOMPARE(r.verdict, verdict);
    QCOMPARE(QString::fromLatin1(r.numberView().data(), qsizetype(r.numberView().size())), number);
    const QString date = r.birthDate == 0
        ? QString()
        : QDate(int(r.birthDate / 10000), int(r.birthDate / 100 % 100), int(r.birthDate % 100)).toString(Qt::ISODate);
    QCOMPARE(date, birthDate);
    QCOMPARE(int(r.notes), notes);
}

void TestDeepCheck::words()
{
    // Every verdict has its own word in both languages.
    QSet<QByteArray> english, chinese;
    for (int v = 0; v < identity::kVerdictCount; ++v) {
        const auto e = identity::verdictWord(Verdict(v), identity::Language::English);
        const auto c = identity::verdictWord(Verdict(v), identity::Language::Chinese);
        english.insert(QByteArray(e.data(), qsizetype(e.size())));
        chinese.insert(QByteArray(c.data(), qsizetype(c.size())));
    }
    QCOMPARE(english.size(), identity::kVerdictCount);
    QCOMPARE(chinese.size(), identity::kVerdictCount);
    QCOMPARE(QByteArray(identity::verdictWord(Verdict::ValidUpgraded, identity::Language::Chinese).data()),
             QByteArray("有效（15位已升级）"));
    QCOMPARE(QByteArray(identity::verdictWord(Verdict::SpreadsheetDamaged, identity::Language::English).data()),
             QByteArray("spreadsheet-damaged"));
}

void TestDeepCheck::qstringWrapper()
{
    // Without a region table no number is of an unknown region; the QString
    // form gives what the bytes give.
    const identity::DeepResult r =
        identity::deepCheck(QStringLiteral("999999194912310017"), QDate(2024, 6, 30), nullptr);
    QCOMPARE(r.verdict, Verdict::Valid);
    QVERIFY(r.male()); // position 17 holds 1
    QCOMPARE(identity::deepCheck(QStringLiteral("110105202407010015"), QDate(2024, 7, 1), nullptr).verdict,
             Verdict::Valid);
}

QTEST_APPLESS_MAIN(TestDeepCheck)
#include "tst_deepcheck.moc"
