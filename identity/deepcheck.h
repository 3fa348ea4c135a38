#pragma once
// Deep check of one identity number text, for whole lists: the 18-character
// form and a verdict with its reason. The window does not use this; it
// checks only the check character, as it always has.
//
// The check works on UTF-8 bytes without allocating, so a list of millions
// of rows can be checked without converting each field to a QString. The
// QString overload is a thin convenience for callers that hold one. The
// number's rules themselves are those of numbercore.h.

#include "identity/numbercore.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <string_view>

namespace identity {

// In the order the counts of a run are listed. The order of precedence, when
// a text has several faults, is: Blank, SpreadsheetDamaged, BadLength,
// BadCharacter, LowercaseX, BadCheck, BadDate, FutureDate, UnknownRegion.
enum class Verdict : std::uint8_t {
    Valid,
    ValidUpgraded, // from the old 15-digit form
    Blank,
    BadLength,
    BadCharacter,
    LowercaseX, // ends in "x" where the check character is "X"
    BadCheck,
    BadDate,
    FutureDate,
    UnknownRegion,
    SpreadsheetDamaged, // "1.10105E+17": a spreadsheet stored it as a number
};
constexpr int kVerdictCount = 11;

// Notes on how the text was read, a bit set.
enum Note : std::uint8_t {
    NoteNone = 0,
    NoteNormalised = 1, // full-width digits or "Ｘ" converted
    NoteTrimmed = 2,    // leading or trailing blanks removed
};

// The region table's answer to "is there a row for this county code?".
// Codes are the six leading digits of the number as an integer.
class CountyCodes {
public:
    virtual ~CountyCodes() = default;
    virtual bool hasCounty(std::uint32_t code) const = 0;
};

struct DeepResult {
    Verdict verdict = Verdict::Blank;
    std::uint8_t notes = NoteNone;
    // The 18-character form, when the number's check character is right
    // (after the upgrade of 15 digits or the correction of a lower-case x).
    bool hasNumber = false;
    char number[18] = {};
    // Birth date as yyyymmdd when it is a calendar day, else 0.
    std::uint32_t birthDate = 0;
    // For BadCheck: the check character the first 17 digits call for.
    char expectedCheck = 0;
    // For SpreadsheetDamaged: the digits the spreadsheet's form still gives
    // ("8.10000197102089E+017": "810000197102089000") are the first
    // spreadsheetDigits of number, the last spreadsheetLost of them zeros
    // standing for digits it dropped. 0 when they would not fit.
    std::uint8_t spreadsheetDigits = 0;
    std::uint8_t spreadsheetLost = 0;

    std::string_view spreadsheetView() const { return {number, spreadsheetDigits}; }
    std::string_view numberView() const { return {number, hasNumber ? 18u : 0u}; }
    // Positions 1-6 of number as an integer.
    std::uint32_t countyCode() const { return core::countyKey(number); }
    bool male() const { return core::isMaleDigit(number[core::kSexOffset]); }
};

// today is yyyymmdd. counties may be null: then no region is looked at and
// no number is UnknownRegion.
DeepResult deepCheck(std::string_view utf8, std::uint32_t today, const CountyCodes *counties);

// How the deep check adds up the weighted digits of positions 1-17: sixteen
// at a time with SSE2 where the build has it (the overload above always
// does so), or one at a time as core::weightedSum. The answers are the same;
// the choice is there so that tests and fuzzers can hold one against the
// other.
enum class SumPath : std::uint8_t { Vector, Scalar };

// The deep check with the sum taken along path.
DeepResult deepCheck(std::string_view utf8, std::uint32_t today, const CountyCodes *counties, SumPath path);

// The weighted sum of the first 17 bytes of s along path, as
// core::weightedSum gives it: -1 unless all 17 are ASCII digits. Exactly
// 17 bytes are read.
int weightedDigitSum(const char *s, SumPath path);

// The same for a QString (converted to UTF-8 once).
DeepResult deepCheck(const QString &text, const QDate &today, const CountyCodes *counties);

// yyyymmdd of a date; 0 for an invalid date.
std::uint32_t packedDate(const QDate &date);

} // namespace identity
