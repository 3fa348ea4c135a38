/*
 * Decides whether a number format shows a date or a time, either by its built-in id or by scanning
 * a custom format code for a date or time letter outside its literal and bracketed parts.
 */
#include "workbook/dateformatcodes.h"

namespace workbook {

bool isDateFormatId(std::uint32_t id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDateFormatCode(std::string_view code)
{
    // The scan returns at the first date or time letter it meets. Other characters, such as those
    // in "General" or "@", let it reach the end and return false.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            // An unterminated quote means the code is refused as a date. The same holds for an
            // unterminated bracket below.
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // This skip is why "0\d" is not a date: the backslash consumes the d.
            ++i; // the next character is literal text, or a fill or a space width
        } else {
            switch (c) {
            case 'y':
            case 'Y':
            case 'm':
            case 'M':
            case 'd':
            case 'D':
            case 'h':
            case 'H':
            case 's':
            case 'S':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

} // namespace workbook
