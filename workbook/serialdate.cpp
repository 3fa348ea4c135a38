/*
 * Converts between spreadsheet serial dates in the 1900 system and ISO-style text, in both
 * directions, using the civil-day arithmetic of identity::core. serialDateText splits a serial
 * into whole days and seconds, then maps the day number around the phantom 1900-02-29.
 * serialFromText parses date, date-time or time-only text with the local digits and timeOfDay
 * helpers, then applies the same shift the other way.
 */
#include "workbook/serialdate.h"

#include "identity/numbercore.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace workbook {

namespace {

using identity::core::civilFromDays;
using identity::core::daysFromCivil;

// Serial day 61 is 1900-03-01; from there on, serial = days since 1899-12-30.
const std::int64_t kEpoch1899_12_30 = daysFromCivil(1899, 12, 30);

// Reads exactly n decimal digits at position at into *value. Returns false when they run past the
// end or any byte is not 0 to 9, so no sign or space is accepted.
bool digits(std::string_view s, std::size_t at, std::size_t n, unsigned *value)
{
    if (at + n > s.size())
        return false;
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    *value = v;
    return true;
}

// Parses HH:MM:SS at position at, then any digits after a '.', into a fraction of a day; *end is
// the first byte not consumed. Example: 06:00:00.5 gives 21600.5 / 86400.
bool timeOfDay(std::string_view s, std::size_t at, double *fraction, std::size_t *end)
{
    unsigned h = 0, mi = 0, se = 0;
    if (!digits(s, at, 2, &h) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(s, at + 3, 2, &mi)
        || at + 5 >= s.size() || s[at + 5] != ':' || !digits(s, at + 6, 2, &se) || h > 23 || mi > 59 || se > 59)
        return false;
    std::size_t p = at + 8;
    double sub = 0;
    if (p < s.size() && s[p] == '.') {
        double scale = 0.1;
        for (++p; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p, scale /= 10)
            sub += (s[p] - '0') * scale;
    }
    *fraction = (h * 3600.0 + mi * 60.0 + se + sub) / 86400.0;
    *end = p;
    return true;
}

} // namespace

std::size_t serialDateText(double serial, char *out)
{
    if (!(serial >= 0) || serial > kMaxSerial1900)
        return 0;
    double whole = std::floor(serial);
    // Rounding to the nearest second can reach 86400, as for 0.999999 days, which rolls over to
    // midnight of the next day.
    auto seconds = static_cast<std::int64_t>(std::llround((serial - whole) * 86400.0));
    if (seconds == 86400) {
        whole += 1;
        seconds = 0;
    }
    const auto day = static_cast<std::int64_t>(whole);
    const int hh = static_cast<int>(seconds / 3600), mm = static_cast<int>(seconds / 60 % 60),
              ss = static_cast<int>(seconds % 60);
    if (day == 0)
        return static_cast<std::size_t>(std::snprintf(out, 20, "%02d:%02d:%02d", hh, mm, ss));
    int y = 1900;
    unsigned m = 2, d = 29;
    // Day 60 keeps these defaults, the 1900-02-29 that never was. Days before it sit one later
    // than the epoch count, so day 1 is 1899-12-30 plus 2, which is 1900-01-01.
    if (day < 60)
        civilFromDays(kEpoch1899_12_30 + day + 1, &y, &m, &d);
    else if (day > 60)
        civilFromDays(kEpoch1899_12_30 + day, &y, &m, &d);
    // Keeps the year within the four digits the format writes.
    if (y > 9999)
        return 0;
    if (seconds == 0)
        return static_cast<std::size_t>(std::snprintf(out, 20, "%04d-%02u-%02u", y, m, d));
    return static_cast<std::size_t>(std::snprintf(out, 20, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, hh, mm, ss));
}

bool serialFromText(std::string_view text, double *serial)
{
    std::size_t end = 0;
    double fraction = 0;
    // A time alone has ':' at index 2, where a date has its third year digit; it gives a serial
    // under 1.
    if (text.size() >= 8 && text[2] == ':') {
        if (!timeOfDay(text, 0, &fraction, &end) || end != text.size())
            return false;
        *serial = fraction;
        return true;
    }
    unsigned y = 0, m = 0, d = 0;
    if (!digits(text, 0, 4, &y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, &m) || text[7] != '-'
        || !digits(text, 8, 2, &d)
        || !identity::core::isCalendarDay(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)) || y < 1900)
        return false;
    end = 10;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || !timeOfDay(text, 11, &fraction, &end))
            return false;
        if (end < text.size() && text[end] == 'Z')
            ++end;
        if (end != text.size())
            return false;
    }
    std::int64_t days = daysFromCivil(y, m, d) - kEpoch1899_12_30;
    // Undoes the phantom day: 1900-01-01 counts 2 from the epoch and becomes serial 1, while
    // 1900-03-01 counts 61 and stays 61.
    if (days < 61)
        days -= 1; // before the day that never was
    *serial = static_cast<double>(days) + fraction;
    return true;
}

} // namespace workbook
