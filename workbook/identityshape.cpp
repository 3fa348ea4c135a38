/*
 * Decides whether a cell's number or text has the shape of an identity number, and rebuilds the
 * digits a spreadsheet keeps for a large integer it stores as a double. The writer uses these
 * digits to keep such values as text.
 */
#include "workbook/identityshape.h"

#include "identity/deepcheck.h"

#include <cmath>
#include <cstdio>

namespace workbook {

bool identityLikeNumber(double value)
{
    // The negated comparison also rejects NaN, and 1e14 is the smallest 15-digit integer; any
    // fractional part fails the floor test.
    if (!(value >= 1e14) || value != std::floor(value))
        return false;
    // Only 15 digits (1e14 up to below 1e15) or 18 digits (1e17 up to below 1e18) pass, so 16- and
    // 17-digit integers are refused.
    return value < 1e15 || (value >= 1e17 && value < 1e18);
}

bool identityLikeText(std::string_view utf8)
{
    using identity::Verdict;
    const Verdict v = identity::deepCheck(utf8, 0, nullptr).verdict;
    // Only a blank, a wrong length or a bad character rejects the text; every other verdict of the
    // deep check counts as identity-shaped.
    return v != Verdict::Blank && v != Verdict::BadLength && v != Verdict::BadCharacter;
}

bool identityLike(const Cell &cell)
{
    if (cell.kind == CellKind::Number)
        return identityLikeNumber(cell.number);
    return cell.kind == CellKind::Text && identityLikeText(cell.text);
}

std::string survivingDigits(double value)
{
    // Refusing values below 1 keeps the exponent non-negative, and refusing 1e21 and above keeps
    // it at two digits, so the fixed offsets below hold.
    if (!std::isfinite(value) || value < 1 || value >= 1e21)
        return {};
    // 15 significant digits, as a spreadsheet shows and keeps a number.
    char mantissa[32];
    std::snprintf(mantissa, sizeof mantissa, "%.14e", value);
    // "d.dddddddddddddde+XX"
    std::string digits;
    digits += mantissa[0];
    digits.append(mantissa + 2, 14);
    // The exponent's sign starts at offset 17. For 110101199003071234, "%.14e" gives
    // "1.10101199003071e+17", so digits is "110101199003071" and the exponent is 17.
    const int exponent = std::atoi(mantissa + 17);
    // For 12345, the text "1.23450000000000e+04" has exponent 4, so the digits are cut to 5:
    // "12345".
    if (exponent < 14) {
        digits.resize(static_cast<std::size_t>(exponent) + 1);
        return digits;
    }
    // Continuing the 18-digit example, 17 - 14 = 3 zeros are appended, giving
    // "110101199003071000".
    digits.append(static_cast<std::size_t>(exponent - 14), '0');
    return digits;
}

} // namespace workbook
