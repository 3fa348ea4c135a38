#pragma once
// Which number formats show a number as a date or a time, by their id or
// their format code: the same rule for an .xlsx's styles and an .xls's
// FORMAT records.

#include <cstdint>
#include <string_view>

namespace workbook {

// Built-in number formats 14-22, 27-36, 45-47 and 50-58: dates and times
// (the ones from 27 on are the East Asian date formats).
bool isDateFormatId(std::uint32_t id);

// A custom format code with y, m, d, h or s outside quoted text, [...]
// brackets (colour, locale, condition) and escaped characters. "yyyy-mm-dd",
// "yyyy\"年\"m\"月\"d\"日\"", "h:mm" are dates or times; "0.00", "#,##0\" dm\"",
// "[Red]0" are not. (The elapsed-time "[h]:mm" still has mm outside.)
bool isDateFormatCode(std::string_view code);

} // namespace workbook
