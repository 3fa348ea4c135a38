// Which document a text of a number column is, and its verdict: one table
// of real-shaped numbers per document, built with the published check rules.

#include "identity/documents.h"
#include "identity/words.h"

#include <QRandomGenerator>
#include <QTest>

#include <set>

using identity::DocType;
using identity::DocVerdict;
using identity::Verdict;

Q_DECLARE_METATYPE(identity::DocType)

namespace {

constexpr std::uint32_t kToday = 20250601;

// Region table stand-in: like the bundled table, it knows 810000 and
// 820000 but not 830000, and no code beginning with 9.
class KnownCounties : public identity::CountyCodes {
public:
    bool hasCounty(std::uint32_t code) const override { return m_codes.count(code) > 0; }

private:
    std::set<std::uint32_t> m_codes = {110000, 110100, 110105, 320000, 320100, 320102, 810000, 820000};
};

// ISO 7064 MOD 11-2 the recursive way (p = 2(p + digit) mod 11, check value
// (12 - p) mod 11), not by the weight table the checker uses.
QChar mod112(const QString &body)
{
    int p = 0;
    for (QChar c : body)
        p = (p + c.digitValue()) * 2 % 11;
    const int value = (12 - p) % 11;
    return value == 10 ? QLatin1Char('X') : QChar(u'0' + value);
}

// A body of 17 digits with its check character, or with a wrong one.
QString numbered(const char *body) { return QLatin1String(body) + mod112(QLatin1String(body)); }
QString wrongCheck(const char *body)
{
    const QChar right = mod112(QLatin1String(body));
    return QLatin1String(body) + (right == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0'));
}

QString resultSex(const identity::DocumentResult &d)
{
    if (!d.sexKnown())
        return {};
    return d.reading.male() ? QStringLiteral("男") : QStringLiteral("女");
}

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void englishWords_data();
    void englishWords();
    void lookAlikeCheck_data();
    void lookAlikeCheck();
    void tables();
    void citizenNumbersUnchanged();
    void names();
};

void TestDocuments::classify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DocType>("type");
    QTest::addColumn<QString>("verdict"); // the Chinese word
    QTest::addColumn<QString>("number");  // the 18-character column, empty for none
    QTest::addColumn<QString>("sex");     // empty where it is not shown
    QTest::addColumn<QString>("note");    // the document's part of the notes

    const QString valid = QStringLiteral("有效");
    const QString other = QStringLiteral("其他证件");
    const QString badCheck = QStringLiteral("校验码错误");
    const QString badDate = QStringLiteral("出生日期无效");
    const QString future = QStringLiteral("出生日期晚于今天");
    const QString unknownRegion = QStringLiteral("地区代码未知");
    const QString unknownNationality = QStringLiteral("国籍代码未知");
    const QString masked = QStringLiteral("已打码");
    const QString badCharacter = QStringLiteral("含非法字符");
    const QString male = QStringLiteral("男"), female = QStringLiteral("女");
    const QString none;

    // The citizen number as before.
    QTest::newRow("citizen") << "11010519491231002X" << DocType::Citizen << valid << "11010519491231002X" << female
                             << none;
    QTest::newRow("citizen, unknown region") << numbered("12345619491231002") << DocType::Citizen << unknownRegion
                                             << numbered("12345619491231002") << female << none;

    // Residence permits: checked as citizen numbers; 830000 is valid though
    // the region table lacks it.
    QTest::newRow("HK permit") << numbered("81000019870612003") << DocType::HkMacaoResidencePermit << valid
                               << numbered("81000019870612003") << male << none;
    QTest::newRow("Macao permit") << numbered("82000019880101002") << DocType::HkMacaoResidencePermit << valid
                                  << numbered("82000019880101002") << female << none;
    QTest::newRow("Taiwan permit") << numbered("83000019760815004") << DocType::TaiwanResidencePermit << valid
                                   << numbered("83000019760815004") << female << none;
    QTest::newRow("Taiwan permit, wrong check")
        << wrongCheck("83000019760815004") << DocType::TaiwanResidencePermit << badCheck << none << none << none;
    QTest::newRow("Taiwan permit, 30 February") << numbered("83000019760230005") << DocType::TaiwanResidencePermit
                                                << badDate << numbered("83000019760230005") << male << none;
    QTest::newRow("Taiwan permit, born 2099") << numbered("83000020990101005") << DocType::TaiwanResidencePermit
                                              << future << numbered("83000020990101005") << male << none;
    QTest::newRow("HK permit, wrong check")
        << wrongCheck("81000019870612003") << DocType::HkMacaoResidencePermit << badCheck << none << none << none;
    QTest::newRow("HK permit, lower-case x")
        << "81000019940823003x" << DocType::HkMacaoResidencePermit << QStringLiteral("校验码应为大写X")
        << "81000019940823003X" << male << none;
    QTest::newRow("810001 is no permit") << numbered("81000119870612003") << DocType::Citizen << unknownRegion
                                         << numbered("81000119870612003") << male << none;

    // The 2023 foreign permanent resident card: 9, province 32 (江苏省),
    // nationality 398 (Kazakhstan), 1985-01-01, sequence, check. No sex.
    const QString kaz = QStringLiteral("国籍：哈萨克斯坦");
    QTest::newRow("FPR 2023") << numbered("93239819850101001") << DocType::ForeignPermanentResident << valid
                              << numbered("93239819850101001") << none << kaz;
    QTest::newRow("FPR 2023, province 71 and 82") << numbered("97139819850101001") << DocType::ForeignPermanentResident
                                                  << valid << numbered("97139819850101001") << none << kaz;
    QTest::newRow("FPR 2023, Macao office") << numbered("98239819850101001") << DocType::ForeignPermanentResident
                                            << valid << numbered("98239819850101001") << none << kaz;
    QTest::newRow("FPR 2023, wrong check")
        << wrongCheck("93239819850101001") << DocType::ForeignPermanentResident << badCheck << none << none << kaz;
    QTest::newRow("FPR 2023, 30 February") << numbered("93239819850230001") << DocType::ForeignPermanentResident
                                           << badDate << numbered("93239819850230001") << none << kaz;
    QTest::newRow("FPR 2023, born 2099") << numbered("93239820990101001") << DocType::ForeignPermanentResident << future
                                         << numbered("93239820990101001") << none << kaz;
    QTest::newRow("FPR 2023, province 99")
        << numbered("99939819850101001") << DocType::ForeignPermanentResident << unknownRegion
        << numbered("99939819850101001") << none << QStringLiteral("国籍：哈萨克斯坦；受理省份代码：99");
    QTest::newRow("FPR 2023, province 83 (a permit code)")
        << numbered("98339819850101001") << DocType::ForeignPermanentResident << unknownRegion
        << numbered("98339819850101001") << none << QStringLiteral("国籍：哈萨克斯坦；受理省份代码：83");
    QTest::newRow("FPR 2023, nationality 999")
        << numbered("93299919850101001") << DocType::ForeignPermanentResident << unknownNationality
        << numbered("93299919850101001") << none << QStringLiteral("国籍代码：999");
    QTest::newRow("FPR 2023, nationality 000")
        << numbered("93200019850101001") << DocType::ForeignPermanentResident << unknownNationality
        << numbered("93200019850101001") << none << QStringLiteral("国籍代码：000");
    // Precedence: the check, then the date, then province, then nationality.
    QTest::newRow("FPR 2023, wrong check and nationality 999")
        << wrongCheck("93299919850101001") << DocType::ForeignPermanentResident << badCheck << none << none << none;
    QTest::newRow("FPR 2023, 30 February in province 99")
        << numbered("99939819850230001") << DocType::ForeignPermanentResident << badDate
        << numbered("99939819850230001") << none << kaz;
    QTest::newRow("FPR 2023, province 99 and nationality 999")
        << numbered("99999919850101001") << DocType::ForeignPermanentResident << unknownRegion
        << numbered("99999919850101001") << none << QStringLiteral("受理省份代码：99");
    QTest::newRow("FPR 2023, lower-case x") << "93239819850101002x" << DocType::ForeignPermanentResident
                                            << QStringLiteral("校验码应为大写X") << "93239819850101002X" << none << kaz;
    QTest::newRow("FPR 2023, full-width digits")
        << QString::fromUtf8("９３２３９８１９８５０１０１００１")
            + QChar(u'０' + mod112("93239819850101001").digitValue())
        << DocType::ForeignPermanentResident << valid << numbered("93239819850101001") << none << kaz;
    // 18 digits beginning with 9 may be a social credit code of digits
    // (GB 32100 MOD 31 check 2, computed by hand); the check that holds
    // decides, and when both hold, a card whose province, nationality and
    // date are all real.
    QTest::newRow("credit code of digits")
        << "911101080100000082" << DocType::SocialCreditCode << other << none << none << none;
    QTest::newRow("credit code of digits, card check holds too, nationality 110")
        << "911101080100000009" << DocType::SocialCreditCode << other << none << none << none;
    QTest::newRow("card whose credit check holds too")
        << "932398198501010089" << DocType::ForeignPermanentResident << valid << "932398198501010089" << none << kaz;

    // The old 15-character card: only the letters are checked.
    const QString onlyNationality = QStringLiteral("仅核对国籍代码");
    QTest::newRow("old FPR") << "USA310068052712" << DocType::ForeignPermanentResidentOld << valid << none << none
                             << QStringLiteral("国籍：美国；") + onlyNationality;
    QTest::newRow("old FPR, lower case") << "kaz110090123105" << DocType::ForeignPermanentResidentOld << valid << none
                                         << none << kaz + QStringLiteral("；") + onlyNationality;
    QTest::newRow("old FPR, withdrawn 2006")
        << "SCG110075010112" << DocType::ForeignPermanentResidentOld << valid << none << none
        << QStringLiteral("国籍：塞尔维亚和黑山；") + onlyNationality;
    QTest::newRow("old FPR, withdrawn before 2004")
        << "YUG110075010112" << DocType::ForeignPermanentResidentOld << unknownNationality << none << none
        << QStringLiteral("国籍代码：YUG；") + onlyNationality;
    QTest::newRow("old FPR, no such letters")
        << "QQQ110090123105" << DocType::ForeignPermanentResidentOld << unknownNationality << none << none
        << QStringLiteral("国籍代码：QQQ；") + onlyNationality;

    // Look-alikes: 其他证件 with the type named, or the wrong check character.
    QTest::newRow("HK ID") << "A123456(3)" << DocType::HongKongId << other << none << none << none;
    QTest::newRow("HK ID, no parentheses") << "A1234563" << DocType::HongKongId << other << none << none << none;
    QTest::newRow("HK ID, two letters") << "AB987654(3)" << DocType::HongKongId << other << none << none << none;
    QTest::newRow("HK ID, check A") << "C100007(A)" << DocType::HongKongId << other << none << none << none;
    QTest::newRow("HK ID, wrong check") << "A123456(4)" << DocType::HongKongId << badCheck << none << none << none;
    QTest::newRow("HK ID, full width") << QString::fromUtf8("Ａ１２３４５６（３）") << DocType::HongKongId << other
                                       << none << none << none;
    QTest::newRow("Macao ID") << "1234567(8)" << DocType::MacaoId << other << none << none << none;
    QTest::newRow("Taiwan ID") << "A123456789" << DocType::TaiwanId << other << none << none << none;
    QTest::newRow("Taiwan ID, I is 34") << "I123456781" << DocType::TaiwanId << other << none << none << none;
    QTest::newRow("Taiwan ID, O is 35, female") << "O200000015" << DocType::TaiwanId << other << none << none << none;
    QTest::newRow("Taiwan ID, wrong check") << "A123456788" << DocType::TaiwanId << badCheck << none << none << none;
    QTest::newRow("HK/Macao travel permit")
        << "H12345678" << DocType::HkMacaoTravelPermit << other << none << none << none;
    QTest::newRow("HK/Macao travel permit, renewals")
        << "M1234567801" << DocType::HkMacaoTravelPermit << other << none << none << none;
    QTest::newRow("Taiwan travel permit") << "12345678" << DocType::TaiwanTravelPermit << other << none << none << none;
    QTest::newRow("Taiwan travel permit, booklet")
        << "1234567801(B)" << DocType::TaiwanTravelPermit << other << none << none << none;
    QTest::newRow("passport") << "EA1234567" << DocType::ChinesePassport << other << none << none << none;
    QTest::newRow("passport, before 2017") << "E12345678" << DocType::ChinesePassport << other << none << none << none;
    QTest::newRow("credit code") << "91350100M000100Y43" << DocType::SocialCreditCode << other << none << none << none;
    QTest::newRow("credit code, wrong check")
        << "91350100M000100Y44" << DocType::SocialCreditCode << badCheck << none << none << none;
    QTest::newRow("credit code, 17 digits and a letter")
        << "12100000400000624D" << DocType::SocialCreditCode << other << none << none << none;
    QTest::newRow("credit code, lower case")
        << "91350100m000100y43" << DocType::SocialCreditCode << other << none << none << none;

    // Masked: no check, what stands in plain digits named.
    QTest::newRow("masked birth date") << "110105********002X" << DocType::Citizen << masked << none << none
                                       << QStringLiteral("可见：地区代码110105");
    QTest::newRow("masked region") << "******19491231002X" << DocType::Citizen << masked << none << none
                                   << QStringLiteral("可见：出生日期1949-12-31");
    QTest::newRow("masked in part of the date")
        << "110105194912****2X" << DocType::Citizen << masked << none << none << QStringLiteral("可见：地区代码110105");
    QTest::newRow("masked, 15 digits") << "110105491231***" << DocType::Citizen << masked << none << none
                                       << QStringLiteral("可见：地区代码110105，出生日期1949-12-31");
    QTest::newRow("masked permit") << "830000********0022" << DocType::TaiwanResidencePermit << masked << none << none
                                   << QStringLiteral("可见：地区代码830000");
    QTest::newRow("masked FPR") << "932398********0011" << DocType::ForeignPermanentResident << masked << none << none
                                << QStringLiteral("可见：受理省份江苏省，国籍哈萨克斯坦");
    QTest::newRow("masked, full-width stars") << QString::fromUtf8("110105＊＊＊＊＊＊＊＊002X") << DocType::Citizen
                                              << masked << none << none << QStringLiteral("可见：地区代码110105");
    QTest::newRow("masked and shortened, not a length fault")
        << "110105****1234" << DocType::Unrecognised << masked << none << none << QStringLiteral("无可见部分");
    QTest::newRow("star among letters is no mask")
        << "A12*456(3)" << DocType::Unrecognised << QStringLiteral("位数错误") << none << none << none;

    // Letters for digits: still a bad character, the number in the note.
    const QString x = QStringLiteral("11010519491231002X");
    QTest::newRow("O for 0") << "11O10519491231002X" << DocType::Citizen << badCharacter << none << none
                             << QStringLiteral("疑为数字0：") + x;
    QTest::newRow("o for 0 twice") << "11010519491231oo2X" << DocType::Citizen << badCharacter << none << none
                                   << QStringLiteral("疑为数字0：") + x;
    QTest::newRow("l for 1") << "l1010519491231002X" << DocType::Citizen << badCharacter << none << none
                             << QStringLiteral("疑为数字1：") + x;
    QTest::newRow("O and I") << "11O1O5I9491231OO2X" << DocType::Citizen << badCharacter << none << none
                             << QStringLiteral("疑为数字0和1：") + x;
    QTest::newRow("O for 0, 15 digits") << "11O105491231002" << DocType::Citizen << badCharacter << none << none
                                        << QStringLiteral("疑为数字0：110105491231002");
    QTest::newRow("O for 0 in a permit") << QStringLiteral("83OOOO19760815004") + mod112("83000019760815004")
                                         << DocType::TaiwanResidencePermit << badCharacter << none << none
                                         << QStringLiteral("疑为数字0：") + numbered("83000019760815004");
    QTest::newRow("O for 0, still a wrong check")
        << "11O105194912310021" << DocType::Unrecognised << badCharacter << none << none << none;
    // Another letter: a credit code's shape when the six characters after
    // the first two are digits.
    QTest::newRow("letter in the address code")
        << "11A10519491231002X" << DocType::Unrecognised << badCharacter << none << none << none;
    QTest::newRow("letter after the address code")
        << "1101051949123A002X" << DocType::Unrecognised << badCharacter << none << none << none;
    QTest::newRow("stray X") << "1101051949123100X2" << DocType::Unrecognised << badCharacter << none << none << none;

    // No document's shape: as before.
    QTest::newRow("blank") << "" << DocType::Unrecognised << QStringLiteral("空白") << none << none << none;
    QTest::newRow("16 digits") << "1101051949123100" << DocType::Unrecognised << QStringLiteral("位数错误") << none
                               << none << none;
    QTest::newRow("spreadsheet") << "1.10105E+17" << DocType::Unrecognised << QStringLiteral("被表格软件改为数字")
                                 << none << none << none;
}

void TestDocuments::classify()
{
    QFETCH(QString, text);
    QFETCH(DocType, type);
    QFETCH(QString, verdict);
    QFETCH(QString, number);
    QFETCH(QString, sex);
    QFETCH(QString, note);

    KnownCounties counties;
    const QByteArray utf8 = text.toUtf8();
    const identity::DocumentResult d = identity::checkDocument(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), kToday, &counties);
    QCOMPARE(d.type, type);
    const std::string_view word = identity::verdictWord(identity::outcomeOf(d), identity::Language::Chinese);
    QCOMPARE(QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())), verdict);
    const std::string_view shown = d.reading.numberView();
    QCOMPARE(QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())), number);
    QCOMPARE(resultSex(d), sex);
    QCOMPARE(QString::fromStdString(identity::noteText(identity::documentNotes(d), identity::Language::Chinese)), note);
    if (d.verdict == Verdict::BadCheck && d.added == DocVerdict::None)
        QVERIFY(d.expectedCheck != 0);
}

void TestDocuments::englishWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("note");
    QTest::newRow("FPR 2023") << numbered("93239819850101001") << "foreign-permanent-resident-id"
                              << "valid"
                              << "nationality: Kazakhstan";
    QTest::newRow("FPR 2023, nationality 999") << numbered("93299919850101001") << "foreign-permanent-resident-id"
                                               << "unknown-nationality"
                                               << "nationality code: 999";
    QTest::newRow("old FPR") << "USA310068052712"
                             << "foreign-permanent-resident-id-old"
                             << "valid"
                             << "nationality: United States; only the nationality code is checked";
    QTest::newRow("Taiwan permit") << numbered("83000019760815004") << "taiwan-residence-permit"
                                   << "valid"
                                   << "";
    QTest::newRow("HK ID") << "A123456(3)"
                           << "hong-kong-id"
                           << "other-document"
                           << "";
    QTest::newRow("masked") << "110105********002X"
                            << "resident-id"
                            << "masked"
                            << "visible: region code 110105";
    QTest::newRow("O for 0") << "11O10519491231002X"
                             << "resident-id"
                             << "bad-character"
                             << "reads as digit 0: 11010519491231002X";
}

void TestDocuments::englishWords()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, verdict);
    QFETCH(QString, note);
    KnownCounties counties;
    const QByteArray utf8 = text.toUtf8();
    const identity::DocumentResult d = identity::checkDocument(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), kToday, &counties);
    QCOMPARE(QString::fromUtf8(identity::docTypeWord(d.type, identity::Language::English).data()), type);
    QCOMPARE(QString::fromUtf8(identity::verdictWord(identity::outcomeOf(d), identity::Language::English).data()),
             verdict);
    QCOMPARE(QString::fromStdString(identity::noteText(identity::documentNotes(d), identity::Language::English)), note);
}

// The look-alikes' check characters, each computed by hand from the
// published rule, for every value the check can take where the rule has a
// letter among them.
// The look-alikes' check characters, each computed by hand from the
// published rule; every other character the check can be is a wrong one.
void TestDocuments::lookAlikeCheck_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("alphabet"); // the characters the check can be, as far as tried here
    QTest::addColumn<DocType>("type");
    const QString hk = QStringLiteral("0123456789A");
    const QString tw = QStringLiteral("0123456789");
    const QString uscc = QStringLiteral("0123456789ABCDEFGHJKLMNPQRTUWXY");
    // Hong Kong: (space 36)x9 + Ax8 ... ; A123456: 324 + 80 + 77 = 481,
    // 481 mod 11 = 8, check 11 - 8 = 3.
    QTest::newRow("HK A123456") << "A123456"
                                << "3" << hk << DocType::HongKongId;
    // AB987654: 10x9 + 11x8 + 9x7 + 8x6 + 7x5 + 6x4 + 5x3 + 4x2 = 371, mod 11 = 8.
    QTest::newRow("HK AB987654") << "AB987654"
                                 << "3" << hk << DocType::HongKongId;
    // C100007: 324 + 96 + 7 + 14 = 441, mod 11 = 1, check 10 = A.
    QTest::newRow("HK C100007") << "C100007"
                                << "A" << hk << DocType::HongKongId;
    // Z000000: 324 + 280 = 604, mod 11 = 10, check 1.
    QTest::newRow("HK Z000000") << "Z000000"
                                << "1" << hk << DocType::HongKongId;
    // Taiwan: A = 10 -> 1x1 + 0x9; A12345678: 1 + 8+14+18+20+20+18+14+8 = 121, check 9.
    QTest::newRow("TW A12345678") << "A12345678"
                                  << "9" << tw << DocType::TaiwanId;
    // Z = 33 -> 3 + 27; Z10000000: 30 + 8 = 38, check 2.
    QTest::newRow("TW Z10000000") << "Z10000000"
                                  << "2" << tw << DocType::TaiwanId;
    // W = 32 -> 3 + 18; W12345678: 21 + 120 = 141, check 9.
    QTest::newRow("TW W12345678") << "W12345678"
                                  << "9" << tw << DocType::TaiwanId;
    // Social credit code: weights 3^(i-1) mod 31, M = 21, Y = 30; 91350100M000100Y4:
    // 9 + 3 + 27 + 135 + 26 + 21x20 + 8 + 30x30 + 4x28 = 1640, 1640 mod 31 = 28, check value 3.
    QTest::newRow("USCC 91350100M000100Y4") << "91350100M000100Y4"
                                            << "3" << uscc << DocType::SocialCreditCode;
    // 91440300MA5F00017 (A = 10, F = 15): 9 + 3 + 36 + 108 + 78 + 420 + 290 + 125 + 195 + 30 + 196
    // = 1490, mod 31 = 2, check value 29 = X.
    QTest::newRow("USCC 91440300MA5F00017") << "91440300MA5F00017"
                                            << "X" << uscc << DocType::SocialCreditCode;
}

void TestDocuments::lookAlikeCheck()
{
    QFETCH(QString, body);
    QFETCH(QString, check);
    QFETCH(QString, alphabet);
    QFETCH(DocType, type);
    for (QChar c : alphabet) {
        const QByteArray text = (body + c).toLatin1();
        const identity::DocumentResult d = identity::checkDocument(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())), kToday, nullptr);
        QCOMPARE(d.type, type);
        if (c == check.at(0)) {
            QCOMPARE(d.added, DocVerdict::OtherDocument);
        } else {
            QCOMPARE(d.added, DocVerdict::None);
            QCOMPARE(d.verdict, Verdict::BadCheck);
            QCOMPARE(d.expectedCheck, check.at(0).toLatin1());
        }
    }
}

void TestDocuments::tables()
{
    // The 34 province-level codes of GB/T 2260, Taiwan, Hong Kong and Macao included.
    const std::set<int> provinces = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42,
                                     43, 44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65, 71, 81, 82};
    for (int code = 0; code < 100; ++code) {
        const identity::Province *p = identity::provinceByCode(code);
        QCOMPARE(p != nullptr, provinces.count(code) == 1);
    }
    QCOMPARE(QString::fromUtf8(identity::provinceByCode(32)->name.data()), QStringLiteral("江苏省"));
    QCOMPARE(QString::fromUtf8(identity::provinceByCode(82)->name.data()), QStringLiteral("澳门特别行政区"));

    // Numeric and alpha-3 codes lead to the same row.
    const identity::Nationality *kaz = identity::nationalityByNumeric(398);
    QVERIFY(kaz);
    QCOMPARE(identity::nationalityByAlpha3("KAZ"), kaz);
    QCOMPARE(QString::fromUtf8(kaz->chinese.data()), QStringLiteral("哈萨克斯坦"));
    QCOMPARE(identity::nationalityByNumeric(4), identity::nationalityByAlpha3("AFG"));
    QCOMPARE(identity::nationalityByNumeric(894), identity::nationalityByAlpha3("ZMB"));
    int current = 0;
    for (unsigned code = 0; code < 1000; ++code) {
        if (const identity::Nationality *n = identity::nationalityByNumeric(code)) {
            ++current;
            QCOMPARE(n->numeric, code);
            QVERIFY(!n->withdrawn);
            QCOMPARE(identity::nationalityByAlpha3(std::string_view(n->alpha3, 3)), n);
        }
    }
    QVERIFY2(current >= 249, "every current ISO 3166-1 code");
    QVERIFY(!identity::nationalityByNumeric(0));
    QVERIFY(!identity::nationalityByAlpha3("kaz"));
    QVERIFY(!identity::nationalityByAlpha3("KA"));
    // Withdrawn since 2004: found by letters only.
    QVERIFY(identity::nationalityByAlpha3("ANT") && identity::nationalityByAlpha3("ANT")->withdrawn);
    QVERIFY(!identity::nationalityByAlpha3("YUG"));
    QVERIFY(!identity::nationalityByNumeric(891));
}

// For a text deepCheck reads as a number that is no other document, the
// verdict, number and type are deepCheck's: random 18-digit texts over the
// citizen address codes (first digit 1-8, not 81-83), with their right
// check character, a wrong one or a lower-case x.
void TestDocuments::citizenNumbersUnchanged()
{
    KnownCounties counties;
    QRandomGenerator random(17);
    int checked = 0;
    while (checked < 20000) {
        char text[18];
        for (char &c : text)
            c = static_cast<char>('0' + random.bounded(10));
        text[0] = static_cast<char>('1' + random.bounded(8));
        if (text[0] == '8' && text[1] >= '1' && text[1] <= '3')
            continue;
        const QChar right = mod112(QString::fromLatin1(text, 17));
        text[17] = random.bounded(3) == 0 ? text[17] : right.toLatin1();
        if (right == QLatin1Char('X') && random.bounded(2) == 0)
            text[17] = 'x';
        const std::string_view view(text, 18);
        const identity::DeepResult r = identity::deepCheck(view, kToday, &counties);
        QVERIFY(!identity::needsDocumentCheck(r));
        const identity::DocumentResult d = identity::checkDocument(view, kToday, &counties);
        QCOMPARE(d.type, DocType::Citizen);
        QCOMPARE(d.added, DocVerdict::None);
        QCOMPARE(d.verdict, r.verdict);
        QCOMPARE(d.reading.numberView(), r.numberView());
        QCOMPARE(d.reading.birthDate, r.birthDate);
        QCOMPARE(identity::noteText(identity::documentNotes(d), identity::Language::Chinese), std::string());
        ++checked;
    }
}

void TestDocuments::names()
{
    std::set<std::string_view> chinese, english;
    for (int i = 0; i < identity::kDocTypeCount; ++i) {
        const auto type = static_cast<DocType>(i);
        QVERIFY(!identity::docTypeWord(type, identity::Language::Chinese).empty());
        chinese.insert(identity::docTypeWord(type, identity::Language::Chinese));
        english.insert(identity::docTypeWord(type, identity::Language::English));
    }
    QCOMPARE(int(chinese.size()), identity::kDocTypeCount);
    QCOMPARE(int(english.size()), identity::kDocTypeCount);
    // The added verdicts' words are their own, not the citizen verdicts'.
    for (int i = 1; i < identity::kDocVerdictCount; ++i) {
        for (int v = 0; v < identity::kVerdictCount; ++v) {
            for (identity::Language en : {identity::Language::Chinese, identity::Language::English}) {
                QVERIFY(identity::verdictWord(identity::outcomeOf(static_cast<DocVerdict>(i)), en)
                        != identity::verdictWord(static_cast<Verdict>(v), en));
            }
        }
    }
    QCOMPARE(QString::fromUtf8(identity::docTypeInfo(DocType::TaiwanResidencePermit).regionName.data()),
             QStringLiteral("台湾"));
}

QTEST_APPLESS_MAIN(TestDocuments)
#include "tst_documents.moc"
