#pragma once
// The values a list's own sex and birth-date columns hold, as clerks and
// spreadsheets write them, read for the cross-check with the number.
//
// Sex: 男/女 (also 男性/女性), M/F, male/female, man/woman in any case, and
// the codes 1/2 of the national sex code table.
// Dates: YYYY-MM-DD, YYYY/M/D, YYYY.M.D, YYYYMMDD, YYYY年M月D日 (a time of
// day after the date is ignored); the month only as YYYY-MM, YYYY/M, YYYY.M,
// YYYYMM, YYYY年M月; and the serial day numbers of Excel and LibreOffice
// (days since 1899-12-30, at most five digits before any fraction).
//
// Also what marks a roster's total row (合计, 总计, 小计) and the parts of a
// number column's text the rare rows are read again for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace listcheck {

enum class ValueKind : std::uint8_t {
    Blank,      // nothing but blanks: nothing to compare
    Read,       // the value is read
    Unreadable, // something this reader does not know
};

struct SexValue {
    ValueKind kind = ValueKind::Blank;
    bool male = false;
};

struct DateValue {
    ValueKind kind = ValueKind::Blank;
    // yyyymmdd; dd is 00 when only the year and month are given.
    std::uint32_t date = 0;
    bool monthOnly() const { return date % 100 == 0; }
};

// text is one field's UTF-8 content, unquoted.
SexValue readSex(std::string_view text);
DateValue readDate(std::string_view text);

// Whether a cell names its row a total: 合计, 总计 or 小计, blanks anywhere
// ("合 计") and one colon after it (合计： or 合计:) allowed.
bool isTotalLabel(std::string_view text);

// Whether text holds a digit, ASCII or full-width.
bool holdsDigit(std::string_view text);

// text without its blanks (those trimmed around a number: U+0020, tab,
// U+00A0, U+3000) into out; false, out untouched, when it held none.
bool withoutBlanks(std::string_view text, std::string &out);

// The text inside ="…", the formula spreadsheets export a number kept as
// text with (="11010519491231002X"); empty when text is not one.
std::string_view textFormula(std::string_view text);

} // namespace listcheck
