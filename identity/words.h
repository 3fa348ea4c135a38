#pragma once
// Every word the programs write about a number or a list, in Chinese and in
// English (--lang en): one table a language (words.cpp). The checks return
// enums and values; only this module turns them into text. Nationality and
// region names are data and come with their tables.
//
// A table is initialised member by member with designated initialisers, so
// a word put in the wrong place does not compile, and Word has no default
// and takes no empty text, so a word left out does not compile either. An
// enum reaches its word through a switch over all its values, so a value
// without a word draws a warning (an error under QUVEXA_WERROR).

#include "identity/documenttypes.h"
#include "identity/notes.h"
#include "identity/outcome.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace identity {

enum class Language : std::uint8_t { Chinese, English };

class Word {
public:
    consteval Word(const char *text) : m_text(text)
    {
        if (m_text.empty())
            emptyWord();
    }
    constexpr operator std::string_view() const { return m_text; }
    constexpr std::string_view view() const { return m_text; }

private:
    // Not constexpr: calling it makes an empty word a compile error.
    static void emptyWord();
    std::string_view m_text;
};

// The text around a value ("与第" 12 "行重复"); either side may be empty.
struct Around {
    consteval Around(const char *textBefore, const char *textAfter) : before(textBefore), after(textAfter) {}
    std::string_view before;
    std::string_view after;
};

struct Words {
    struct Verdicts { // by Outcome
        Word valid, validUpgraded, blank, badLength, badCharacter, lowercaseX, badCheck, badDate, futureDate,
            unknownRegion, spreadsheetDamaged, otherDocument, masked, unknownNationality;
    } verdicts;
    struct DocTypes { // by DocType
        Word citizen, hkMacaoResidencePermit, taiwanResidencePermit, foreignPermanentResident,
            foreignPermanentResidentOld, hongKongId, macaoId, taiwanId, hkMacaoTravelPermit, taiwanTravelPermit,
            chinesePassport, socialCreditCode, unrecognised;
    } types;
    struct Notes { // by NoteCode; a label is followed by the colon and its value
        Word missingColumn, unterminatedQuote, undecodable, longRow, extraFields, nulByte;
        Word textFormula, trimmed, normalised;
        Word checkShouldBe;         // then the character
        Word spreadsheetLeft;       // then the digits
        Around spreadsheetLost;     // the number of digits lost
        Word checkOriginal;         // ends the spreadsheet's note
        Word nationality;           // label
        Word nationalityCode;       // label
        Word provinceCode;          // label
        Word onlyNationality;       //
        Word readAsZero;            // label
        Word readAsOne;             // label
        Word readAsZeroAndOne;      // label
        Word visible;               // label; then the parts below, joined by innerSeparator
        Word visibleProvince;       // then the name
        Word visibleNationality;    // then the name
        Word visibleRegion;         // then the code
        Word visibleBirthDate;      // then the date
        Word nothingVisible;        //
        Word withoutBlanks;         // then the number
        Word colon, innerSeparator; //
    } notes;
    // Between the items of a note or of a 核对 text.
    Word separator;
    Word male, female;
    // 核对: the number's sex or birth date follows.
    Word sexDiffers, birthDateDiffers;
    // 重复: the row of the first occurrence.
    Around duplicate;
    // 核验结果 of a total row (合计, 总计, 小计), which is not checked.
    Word totalRow;
    struct Columns { // the appended columns' headers (listcheck/check/columns.h)
        Word number18, verdict, province, city, county, birthDate, sex, notes, docType, duplicate, crossCheck, age;
    } columns;
    struct Problems { // rows reported on stderr and under the window's details
        Word unterminatedQuote, undecodable, missingColumn, longRow, extraFields, nulByte;
    } problems;
    struct SummaryLabels { // the counts beside the verdicts and the types
        Word rows, totalRows, duplicateRows, repeatedPersons, crossMismatches, unreadableValues;
    } summary;
    // What a list check read, pieced together (%1: the value): the sheet,
    // the column, its heading and the header row, and the runner-up column
    // or sheet when the choice was close.
    struct Checked {
        Word intro, sheet, column, heading, headerRow, noHeader, otherColumn, otherSheet;
    } checked;
};

const Words &words(Language language);

constexpr std::string_view word(const Words &w, Outcome outcome)
{
    const Words::Verdicts &v = w.verdicts;
    switch (outcome) {
    case Outcome::Valid:
        return v.valid;
    case Outcome::ValidUpgraded:
        return v.validUpgraded;
    case Outcome::Blank:
        return v.blank;
    case Outcome::BadLength:
        return v.badLength;
    case Outcome::BadCharacter:
        return v.badCharacter;
    case Outcome::LowercaseX:
        return v.lowercaseX;
    case Outcome::BadCheck:
        return v.badCheck;
    case Outcome::BadDate:
        return v.badDate;
    case Outcome::FutureDate:
        return v.futureDate;
    case Outcome::UnknownRegion:
        return v.unknownRegion;
    case Outcome::SpreadsheetDamaged:
        return v.spreadsheetDamaged;
    case Outcome::OtherDocument:
        return v.otherDocument;
    case Outcome::Masked:
        return v.masked;
    case Outcome::UnknownNationality:
        return v.unknownNationality;
    }
    return {};
}

constexpr std::string_view word(const Words &w, DocType type)
{
    const Words::DocTypes &t = w.types;
    switch (type) {
    case DocType::Citizen:
        return t.citizen;
    case DocType::HkMacaoResidencePermit:
        return t.hkMacaoResidencePermit;
    case DocType::TaiwanResidencePermit:
        return t.taiwanResidencePermit;
    case DocType::ForeignPermanentResident:
        return t.foreignPermanentResident;
    case DocType::ForeignPermanentResidentOld:
        return t.foreignPermanentResidentOld;
    case DocType::HongKongId:
        return t.hongKongId;
    case DocType::MacaoId:
        return t.macaoId;
    case DocType::TaiwanId:
        return t.taiwanId;
    case DocType::HkMacaoTravelPermit:
        return t.hkMacaoTravelPermit;
    case DocType::TaiwanTravelPermit:
        return t.taiwanTravelPermit;
    case DocType::ChinesePassport:
        return t.chinesePassport;
    case DocType::SocialCreditCode:
        return t.socialCreditCode;
    case DocType::Unrecognised:
        return t.unrecognised;
    }
    return {};
}

constexpr std::string_view word(const Words &w, Verdict verdict) { return word(w, outcomeOf(verdict)); }

// The note's own word: its text, or its label.
constexpr std::string_view word(const Words &w, NoteCode code)
{
    const Words::Notes &n = w.notes;
    switch (code) {
    case NoteCode::MissingColumn:
        return n.missingColumn;
    case NoteCode::UnterminatedQuote:
        return n.unterminatedQuote;
    case NoteCode::Undecodable:
        return n.undecodable;
    case NoteCode::LongRow:
        return n.longRow;
    case NoteCode::ExtraFields:
        return n.extraFields;
    case NoteCode::NulByte:
        return n.nulByte;
    case NoteCode::TextFormula:
        return n.textFormula;
    case NoteCode::Trimmed:
        return n.trimmed;
    case NoteCode::Normalised:
        return n.normalised;
    case NoteCode::CheckShouldBe:
        return n.checkShouldBe;
    case NoteCode::SpreadsheetLeft:
        return n.spreadsheetLeft;
    case NoteCode::Nationality:
        return n.nationality;
    case NoteCode::NationalityCode:
        return n.nationalityCode;
    case NoteCode::ProvinceCode:
        return n.provinceCode;
    case NoteCode::OnlyNationality:
        return n.onlyNationality;
    case NoteCode::ReadAsZero:
        return n.readAsZero;
    case NoteCode::ReadAsOne:
        return n.readAsOne;
    case NoteCode::ReadAsZeroAndOne:
        return n.readAsZeroAndOne;
    case NoteCode::Visible:
        return n.visible;
    case NoteCode::NothingVisible:
        return n.nothingVisible;
    case NoteCode::WithoutBlanks:
        return n.withoutBlanks;
    }
    return {};
}

constexpr std::string_view sexWord(const Words &w, bool male) { return male ? w.male : w.female; }

// The longest a verdict's, a document type's or a sex's word may be: a row
// writer keeps room for them in a buffer of its own (words.cpp checks).
constexpr std::size_t kShortWordLimit = 64;

inline std::string_view verdictWord(Outcome outcome, Language language) { return word(words(language), outcome); }
inline std::string_view verdictWord(Verdict verdict, Language language) { return word(words(language), verdict); }
inline std::string_view docTypeWord(DocType type, Language language) { return word(words(language), type); }

// The notes as the notes column holds them, items joined by the separator;
// nationalities named in the table's language.
void appendNoteText(std::string &out, const NoteList &notes, Language language);
std::string noteText(const NoteList &notes, Language language);

} // namespace identity
