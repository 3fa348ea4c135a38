#pragma once
// Which cell formats of an .xlsx show a number as a date or a time: the
// built-in ones, and custom format codes with date or time tokens.

#include "workbook/dateformatcodes.h"
#include "workbook/ziparchive.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace workbook {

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
