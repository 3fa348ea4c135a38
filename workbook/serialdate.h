#pragma once
// Spreadsheet serial dates: the number a date cell holds, counted in days
// (the fraction is the time of day) from the workbook's epoch, and its text.
//
// In the 1900 system day 1 is 1900-01-01 and day 60 is the 1900-02-29 that
// never was (kept for compatibility with Lotus 1-2-3); in the 1904 system
// day 0 is 1904-01-01, 1462 days later.

#include <cstddef>
#include <string_view>

namespace workbook {

constexpr int kDays1904Offset = 1462;
// 9999-12-31 in the 1900 system: the last day a spreadsheet shows.
constexpr double kMaxSerial1900 = 2958465.0 + 86399.0 / 86400.0;

// The text of a serial date (1900 system): "YYYY-MM-DD", with " HH:MM:SS"
// when the time of day (rounded to the second) is not midnight, or
// "HH:MM:SS" for a value under 1 (a time alone). Writes at most 19 bytes to
// out and returns the length; 0 when serial is negative or past 9999-12-31.
std::size_t serialDateText(double serial, char *out);

// The serial date (1900 system) of "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS",
// "YYYY-MM-DDTHH:MM:SS[.fff][Z]" or "HH:MM:SS". False for anything else or
// for a day that is not in the calendar (or before 1900-01-01).
bool serialFromText(std::string_view text, double *serial);

} // namespace workbook
