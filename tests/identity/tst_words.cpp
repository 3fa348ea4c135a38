// The words module: every verdict, document type and note has its own word
// in both languages; a result's outcome is the one whose word the lists
// have always shown; notes put together from codes read as the notes column
// has always read.

#include "identity/nationalities.h"
#include "identity/notes.h"
#include "identity/outcome.h"
#include "identity/provinces.h"
#include "identity/words.h"

#include <QTest>

#include <set>
#include <string_view>

using identity::Language;
using identity::NoteCode;
using identity::NoteItem;
using identity::NoteList;

namespace {

enum class Kind { Outcome, DocType, Note };

std::string_view wordOf(Kind kind, int value, Language language)
{
    const identity::Words &w = identity::words(language);
    switch (kind) {
    case Kind::Outcome:
        return identity::word(w, static_cast<identity::Outcome>(value));
    case Kind::DocType:
        return identity::word(w, static_cast<identity::DocType>(value));
    case Kind::Note:
        return identity::word(w, static_cast<NoteCode>(value));
    }
    return {};
}

int countOf(Kind kind)
{
    switch (kind) {
    case Kind::Outcome:
        return identity::kOutcomeCount;
    case Kind::DocType:
        return identity::kDocTypeCount;
    case Kind::Note:
        return identity::kNoteCodeCount;
    }
    return 0;
}

NoteList notes(std::initializer_list<NoteItem> items)
{
    NoteList list;
    for (const NoteItem &item : items)
        list.add(item);
    return list;
}

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(identity::NoteList)
Q_DECLARE_METATYPE(identity::Verdict)
Q_DECLARE_METATYPE(identity::DocVerdict)

class TestWords : public QObject {
    Q_OBJECT

private slots:
    void everyValueHasItsOwnWord_data();
    void everyValueHasItsOwnWord();
    void outcomes_data();
    void outcomes();
    void noteText_data();
    void noteText();
};

void TestWords::everyValueHasItsOwnWord_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("value");
    for (Kind kind : {Kind::Outcome, Kind::DocType, Kind::Note}) {
        for (int v = 0; v < countOf(kind); ++v)
            QTest::addRow("kind %d, value %d", int(kind), v) << kind << v;
    }
}

// A value without a case in its switch would have an empty word; two values
// with one word could not be told apart in a list.
void TestWords::everyValueHasItsOwnWord()
{
    QFETCH(Kind, kind);
    QFETCH(int, value);
    for (Language language : {Language::Chinese, Language::English}) {
        const std::string_view word = wordOf(kind, value, language);
        QVERIFY(!word.empty());
        for (int other = 0; other < countOf(kind); ++other) {
            if (other != value)
                QVERIFY2(wordOf(kind, other, language) != word, qPrintable(text(word)));
        }
    }
    QVERIFY(wordOf(kind, value, Language::Chinese) != wordOf(kind, value, Language::English));
}

void TestWords::outcomes_data()
{
    using identity::DocVerdict;
    using identity::Verdict;
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<DocVerdict>("added");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("attention");
    QTest::newRow("valid") << Verdict::Valid << DocVerdict::None << "有效"
                           << "valid" << false;
    QTest::newRow("upgraded") << Verdict::ValidUpgraded << DocVerdict::None << "有效（15位已升级）"
                              << "valid-upgraded" << false;
    QTest::newRow("bad check") << Verdict::BadCheck << DocVerdict::None << "校验码错误"
                               << "bad-check" << true;
    QTest::newRow("the last verdict") << Verdict::SpreadsheetDamaged << DocVerdict::None << "被表格软件改为数字"
                                      << "spreadsheet-damaged" << true;
    QTest::newRow("a look-alike over a valid reading") << Verdict::Valid << DocVerdict::OtherDocument << "其他证件"
                                                       << "other-document" << true;
    QTest::newRow("masked") << Verdict::Blank << DocVerdict::Masked << "已打码"
                            << "masked" << true;
    QTest::newRow("nationality over a valid reading")
        << Verdict::Valid << DocVerdict::UnknownNationality << "国籍代码未知"
        << "unknown-nationality" << true;
}

// The added verdict takes the place of the citizen number's, and only the
// two valid outcomes need no attention.
void TestWords::outcomes()
{
    QFETCH(identity::Verdict, verdict);
    QFETCH(identity::DocVerdict, added);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QFETCH(bool, attention);
    const identity::Outcome outcome = identity::outcomeOf(added, verdict);
    QCOMPARE(text(identity::verdictWord(outcome, Language::Chinese)), chinese);
    QCOMPARE(text(identity::verdictWord(outcome, Language::English)), english);
    QCOMPARE(identity::needsAttention(outcome), attention);
}

void TestWords::noteText_data()
{
    QTest::addColumn<NoteList>("notes");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("none") << NoteList() << QString() << QString();
    QTest::newRow("the row's, then the reading's")
        << notes({{.code = NoteCode::MissingColumn}, {.code = NoteCode::Undecodable}, {.code = NoteCode::Trimmed}})
        << "缺少号码列；含无法解码的字节；已去除首尾空白"
        << "missing column; undecodable bytes; trimmed";
    QTest::newRow("check character") << notes(
        {{.code = NoteCode::Normalised}, {.code = NoteCode::CheckShouldBe, .character = 'X'}})
                                     << "已转换全角字符；校验码应为X"
                                     << "normalised; check character should be X";
    QTest::newRow("spreadsheet, digits lost")
        << notes({{.code = NoteCode::SpreadsheetLeft, .count = 3, .text = "110105194912310000"}})
        << "表格软件留下的数字为110105194912310000，末3位已丢失，请核对原件"
        << "the spreadsheet left 110105194912310000; the last 3 digits lost; check the original";
    QTest::newRow("spreadsheet, none lost") << notes({{.code = NoteCode::SpreadsheetLeft, .text = "110105491231002"}})
                                            << "表格软件留下的数字为110105491231002，请核对原件"
                                            << "the spreadsheet left 110105491231002; check the original";
    QTest::newRow("everything visible") << notes({{.code = NoteCode::Visible,
                                                   .nationality = identity::nationalityByNumeric(398),
                                                   .province = identity::provinceByCode(32),
                                                   .region = 110105,
                                                   .date = 19491231}})
                                        << "可见：受理省份江苏省，国籍哈萨克斯坦，地区代码110105，出生日期1949-12-31"
                                        << "visible: issuing province 江苏省, nationality Kazakhstan, region code "
                                           "110105, birth date 1949-12-31";
    QTest::newRow("a region code with a leading zero")
        << notes({{.code = NoteCode::Visible, .region = 10105}}) << "可见：地区代码010105"
        << "visible: region code 010105";
    QTest::newRow("unknown codes") << notes(
        {{.code = NoteCode::NationalityCode, .text = "999"}, {.code = NoteCode::ProvinceCode, .text = "71"}})
                                   << "国籍代码：999；受理省份代码：71"
                                   << "nationality code: 999; province code: 71";
    QTest::newRow("long row") << notes({{.code = NoteCode::LongRow}}) << "行过长，原样写出，未核验"
                              << "row too long, written as it is, not checked";
}

void TestWords::noteText()
{
    QFETCH(NoteList, notes);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QCOMPARE(QString::fromStdString(identity::noteText(notes, Language::Chinese)), chinese);
    QCOMPARE(QString::fromStdString(identity::noteText(notes, Language::English)), english);
}

QTEST_APPLESS_MAIN(TestWords)
#include "tst_words.moc"
