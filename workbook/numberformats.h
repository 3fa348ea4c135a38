#pragma once
// Which cell formats of an .xlsx show a number as a date or a time: the
// built-in ones, and custom format codes with date or time tokens.

#include "workbook/ziparchive.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace workbook {

// Built-in number formats 14-22, 27-36, 45-47 and 50-58: dates and times
// (the ones from 27 on are the East Asian date formats).
bool isDateFormatId(std::uint32_t id);

// A custom format code with y, m, d, h or s outside quoted text, [...]
// brackets (colour, locale, condition) and escaped characters. "yyyy-mm-dd",
// "yyyy\"年\"m\"月\"d\"日\"", "h:mm" are dates or times; "0.00", "#,##0\" dm\"",
// "[Red]0" are not. (The elapsed-time "[h]:mm" still has mm outside.)
bool isDateFormatCode(std::string_view code);

class CellFormats {
public:
    // Reads styles.xml. False with *error when it is malformed or holds more
    // formats than the limit.
    bool read(const ZipArchive &archive, UnpackBudget &budget, std::string_view part, std::string *error);

    // Whether cell format (the s attribute of a cell) shows dates. Unknown
    // indexes are not dates.
    bool isDate(std::uint32_t index) const { return index < m_date.size() && m_date[index]; }

private:
    std::vector<bool> m_date;
    friend class StylesHandler;
};

} // namespace workbook
