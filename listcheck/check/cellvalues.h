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

#include <cstdint>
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

} // namespace listcheck
