#pragma once
// Which document a text of a list's number column is, and its verdict.
//
// The citizen number stays deepCheck's: a text read as 15 or 18 digits
// whose first digit is not 9 and whose address code is not 81/82/83xxxx is
// decided by deepCheck alone (needsDocumentCheck says so from its result, at
// the cost of two compares). Only the other texts are looked at again:
//   - 810000/820000/830000: the residence permits of Hong Kong, Macao and
//     Taiwan residents, checked exactly as citizen numbers; 830000 is no
//     GB/T 2260 code, so deepCheck's "unknown region" does not apply to it;
//   - 18 digits beginning with 9: the 2023 foreign permanent resident card
//     (9, issuing province, ISO 3166-1 numeric nationality, birth date,
//     sequence, MOD 11-2 check), or a social credit code of digits;
//   - texts of the wrong length or with other characters: the old
//     15-character card, masked numbers, look-alikes, and letters typed for
//     digits.
//
// Order of precedence, when a text has several faults: Blank,
// SpreadsheetDamaged, Masked, letters typed for digits where reading them as
// digits gives a valid number (BadCharacter, with that number in the note),
// the old card's shape (Valid or UnknownNationality: its digits have no
// published rule to fail) or a look-alike's (OtherDocument, or BadCheck for a
// wrong check character), BadLength, BadCharacter,
// LowercaseX, BadCheck, BadDate, FutureDate, UnknownRegion (for the 2023
// card: the province of the issuing office), UnknownNationality.

#include "identity/deepcheck.h"
#include "identity/documenttypes.h"
#include "identity/nationalities.h"
#include "identity/provinces.h"

#include <cstdint>
#include <string_view>

namespace identity {

// Verdicts the documents add to Verdict, in the order their counts follow
// Verdict's.
enum class DocVerdict : std::uint8_t {
    None,               // Verdict stands
    OtherDocument,      // 其他证件: a look-alike, whose check character is right where it has one
    Masked,             // 已打码: digits hidden behind "*", nothing can be checked
    UnknownNationality, // 国籍代码未知: a foreign permanent resident card's nationality is no ISO 3166-1 code
};
constexpr int kDocVerdictCount = 4;

struct DocumentResult {
    DocType type = DocType::Unrecognised;
    // The verdict by the citizen number's rules; `added`, unless None,
    // takes its place.
    Verdict verdict = Verdict::Blank;
    DocVerdict added = DocVerdict::None;
    // How the text was read (trimmed, full-width forms converted).
    std::uint8_t notes = NoteNone;
    // deepCheck's reading. Its number, birth date and sex stand for the
    // types numbered like a citizen (citizen numbers, residence permits,
    // the 2023 card); for the other types it holds no number.
    DeepResult reading;
    // For BadCheck: the check character the document's rule calls for.
    char expectedCheck = 0;

    // Foreign permanent resident cards, also when masked where readable:
    // the issuing office's province (2023 card) and the nationality, with
    // the codes as written ("32", "398" or "KAZ") for a note when unknown.
    const Province *province = nullptr;
    const Nationality *nationality = nullptr;
    char provinceCode[3] = {};
    char nationalityCode[4] = {};

    // Masked: the address code and birth date as written, where no digit
    // of them is hidden; 0 otherwise. The birth date is yyyymmdd.
    std::uint32_t visibleRegion = 0;
    std::uint32_t visibleBirthDate = 0;

    // Letters typed for digits (O or o for 0, I or l for 1): the text with
    // them read as digits, when that is a valid number.
    char readAs[18] = {};
    std::uint8_t readAsLength = 0;
    bool readZero = false;
    bool readOne = false;

    // The sex may be read from position 17: a number of a citizen or of a
    // residence permit with a right check character. The 2023 card's rules
    // do not say that its sequence carries the sex.
    bool sexKnown() const
    {
        return reading.hasNumber
            && (type == DocType::Citizen || type == DocType::HkMacaoResidencePermit
                || type == DocType::TaiwanResidencePermit);
    }
    std::string_view readAsView() const { return {readAs, readAsLength}; }
};

// Whether deepCheck's result r leaves the document to be found: false for
// the common case, a number read from 15 or 18 digits that can be no other
// document, and for a blank or spreadsheet-damaged text.
inline bool needsDocumentCheck(const DeepResult &r)
{
    // The common case first: a valid number (its digits in r.number) of a
    // citizen address code.
    if (r.verdict == Verdict::Valid && r.number[0] < '8')
        return false;
    switch (r.verdict) {
    case Verdict::Blank:
    case Verdict::SpreadsheetDamaged:
        return false;
    case Verdict::BadLength:
    case Verdict::BadCharacter:
        return true;
    default:
        // Read as digits: r.number holds them, right check character or not.
        return r.number[0] == '9' || (r.number[0] == '8' && r.number[1] >= '1' && r.number[1] <= '3');
    }
}

// The type of a text deepCheck alone decides (needsDocumentCheck false).
inline DocType plainDocType(const DeepResult &r)
{
    if (r.verdict == Verdict::Valid)
        return DocType::Citizen;
    return r.verdict == Verdict::Blank || r.verdict == Verdict::SpreadsheetDamaged ? DocType::Unrecognised
                                                                                   : DocType::Citizen;
}

// The document of utf8, given deepCheck's result for the same text, today
// and counties. today is yyyymmdd (0: no date is in the future).
DocumentResult classifyDocument(std::string_view utf8, std::uint32_t today, const CountyCodes *counties,
                                const DeepResult &reading);

// deepCheck and, when needed, classifyDocument.
DocumentResult checkDocument(std::string_view utf8, std::uint32_t today, const CountyCodes *counties);

} // namespace identity
