#pragma once
// Whether a cell holds something shaped like an identity number: the test
// that picks a sheet, and that tells the writer which values to keep as
// text so a spreadsheet cannot round them again.

#include "workbook/cell.h"

#include <string>
#include <string_view>

namespace workbook {

// A number a spreadsheet stored for an identity number: an integer of 15 or
// 18 digits. (18 digits do not fit a double: only 15 or so survive.)
bool identityLikeNumber(double value);

// A text the deep check reads as an identity number of the right length and
// characters (also "1.10105E+17", a number a spreadsheet already damaged).
bool identityLikeText(std::string_view utf8);

bool identityLike(const Cell &cell);

// The digits a spreadsheet shows for an integer stored as a number: its 15
// significant digits followed by zeros ("110101199003071000" for an 18-digit
// number). For an integer of at most 15 digits, exactly its digits.
std::string survivingDigits(double value);

} // namespace workbook
