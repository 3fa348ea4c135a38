/*
 * Reads the values in a row's other cells and runs small tests on a cell's text: a sex, a date in
 * several spellings, a total row's label, whether any digit is present, the text with its blanks
 * removed, and the inside of ="…". The readers trim blanks first and answer Blank for nothing,
 * Read with a value, or Unreadable. Every date reaches yyyymmdd through one validating helper,
 * whether it is spelled as digits, with separators, in 年月日, or as a spreadsheet's serial day.
 */
#include "listcheck/check/cellvalues.h"

#include "identity/numbercore.h"

#include <array>
#include <cstring>

namespace listcheck {
namespace {

namespace core = identity::core;

std::string_view trimmed(std::string_view s)
{
    // Removes one blank at a time, trying the leading end first, until neither end has one; a
    // blank may span several bytes, so core gives the lengths.
    for (;;) {
        const auto *p = reinterpret_cast<const unsigned char *>(s.data());
        if (const int n = core::leadingBlank(p, s.size()))
            s.remove_prefix(static_cast<std::size_t>(n));
        else if (const int m = core::trailingBlank(p, s.size()))
            s.remove_suffix(static_cast<std::size_t>(m));
        else
            return s;
    }
}

// Only the text's ASCII capitals are folded, so lower must already be lower case; multi-byte words
// compare byte for byte.
bool equalsAsciiLower(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// Reads up to maxDigits digits at s[*at]; false when there is none.
bool readNumber(std::string_view s, std::size_t *at, std::size_t maxDigits, int *value)
{
    std::size_t i = *at;
    int v = 0;
    // Stops at maxDigits, so reading "199001" with 4 gives 1990 and leaves *at on the month.
    while (i < s.size() && i - *at < maxDigits && core::isDigit(s[i]))
        v = v * 10 + (s[i++] - '0');
    // When no digit is read, *at and *value keep their values.
    if (i == *at)
        return false;
    *at = i;
    *value = v;
    return true;
}

bool skip(std::string_view s, std::size_t *at, std::string_view what)
{
    if (s.substr(*at, what.size()) != what)
        return false;
    *at += what.size();
    return true;
}

DateValue read(int year, int month, int day)
{
    // Day 0 marks a YYYYMM value: the year and month are checked against the 1st, and the stored
    // day stays 00, so 199003 gives 19900300.
    if (day == 0 ? !core::isCalendarDay(year, month, 1) : !core::isCalendarDay(year, month, day))
        return {ValueKind::Unreadable, 0};
    return {ValueKind::Read, static_cast<std::uint32_t>(year * 10000 + month * 100 + day)};
}

// The day of a serial day number as LibreOffice counts it (day 0 is
// 1899-12-30). Excel agrees from day 61, 1900-03-01, on; before that it
// counts a 29 February 1900 that never was, one day apart.
DateValue fromSerial(long serial)
{
    // Days from 1899-12-30 to yyyymmdd by the civil-from-days method.
    long z = serial - 25569 + 719468; // 1970-01-01 is serial 25569
    // Worked case: serial 25569 gives z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1,
    // month 1 and year 1970, that is 19700101.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February, which belong to the
    // following year.
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return read(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

} // namespace

SexValue readSex(std::string_view text)
{
    const std::string_view s = trimmed(text);
    if (s.empty())
        return {ValueKind::Blank, false};
    // Words match whole after trimming and folding ASCII capitals, so "Male" and " M " read as
    // male, but "M." is unreadable.
    static constexpr std::array<std::string_view, 6> kMale = {"男", "男性", "m", "male", "man", "1"};
    static constexpr std::array<std::string_view, 6> kFemale = {"女", "女性", "f", "female", "woman", "2"};
    for (std::string_view word : kMale) {
        if (equalsAsciiLower(s, word))
            return {ValueKind::Read, true};
    }
    for (std::string_view word : kFemale) {
        if (equalsAsciiLower(s, word))
            return {ValueKind::Read, false};
    }
    return {ValueKind::Unreadable, false};
}

DateValue readDate(std::string_view text)
{
    std::string_view s = trimmed(text);
    if (s.empty())
        return {ValueKind::Blank, 0};
    constexpr DateValue kUnreadable{ValueKind::Unreadable, 0};

    // Digits only: YYYYMMDD, YYYYMM, or a serial day number (with a fraction).
    std::size_t digits = 0;
    while (digits < s.size() && core::isDigit(s[digits]))
        ++digits;
    const auto digitsFrom = [s](std::size_t i) {
        for (; i < s.size(); ++i) {
            if (!core::isDigit(s[i]))
                return false;
        }
        return true;
    };
    // Only digits, or one to five digits followed by a point and more digits, take the numeric
    // path; for example, "45000.5" is serial 45000 with a time of day.
    if (digits == s.size() || (digits > 0 && digits <= 5 && s[digits] == '.' && digitsFrom(digits + 1))) {
        if (digits == 8 || digits == 6) {
            if (digits != s.size())
                return kUnreadable;
            std::size_t at = 0;
            int year = 0, month = 0, day = 0;
            // Fixed widths split the digits into a four-digit year, a two-digit month and, with
            // eight digits, a two-digit day; six digits leave day 0.
            readNumber(s, &at, 4, &year);
            readNumber(s, &at, 2, &month);
            if (digits == 8)
                readNumber(s, &at, 2, &day);
            return read(year, month, day);
        }
        if (digits <= 5 && digits > 0) {
            // A serial day number; a fraction is the time of day.
            long serial = 0;
            for (std::size_t i = 0; i < digits; ++i)
                serial = serial * 10 + (s[i] - '0');
            // The fraction is ignored, and serial 0 is unreadable.
            return serial >= 1 ? fromSerial(serial) : kUnreadable;
        }
        // Runs of seven digits, or of nine and more, match no form.
        return kUnreadable;
    }

    // YYYY, a separator, M, and (after the same separator) D; or 年月日.
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    // The year must be exactly four digits, so "90-1-1" is unreadable.
    if (!readNumber(s, &at, 4, &year) || at != 4)
        return kUnreadable;
    // After 年 the month must end with 月; otherwise one of -, / or . separates, and the day must
    // follow the same separator, so "1990-01/02" is unreadable.
    const bool chinese = skip(s, &at, "年");
    char separator = 0;
    if (!chinese) {
        if (at >= s.size() || (s[at] != '-' && s[at] != '/' && s[at] != '.'))
            return kUnreadable;
        separator = s[at++];
    }
    if (!readNumber(s, &at, 2, &month))
        return kUnreadable;
    if (chinese ? !skip(s, &at, "月") : false)
        return kUnreadable;
    // In 年月日, any text after 月 is taken as the day; with separators, no second separator means a
    // month-only date that must end there.
    const bool more = chinese ? at < s.size() : (at < s.size() && s[at] == separator);
    if (more) {
        if (!chinese)
            ++at;
        if (!readNumber(s, &at, 2, &day))
            return kUnreadable;
        // The Chinese day ends with 日 or 号; a time may follow after a space or T, and it is not
        // read.
        if (chinese && !skip(s, &at, "日") && !skip(s, &at, "号"))
            return kUnreadable;
        // A time of day after the date ("1990-01-01 00:00:00", "...T00:00").
        if (at < s.size() && s[at] != ' ' && s[at] != 'T')
            return kUnreadable;
        // A day written as 0 is refused here, although read would take day 0 as a month-only date.
        if (day == 0)
            return kUnreadable;
    } else if (at != s.size()) {
        return kUnreadable;
    }
    return read(year, month, day);
}

bool isTotalLabel(std::string_view text)
{
    // At most a word, a colon and a few blanks: longer cells are no label,
    // nor are those without 计, most of them, looked at further.
    if (text.size() > 32 || text.find("计") == std::string_view::npos)
        return false;
    // Blanks inside the label are dropped before the comparison, so "合 计：" counts; s holds a copy
    // only when there were blanks.
    std::string s;
    std::string_view word = withoutBlanks(text, s) ? std::string_view(s) : text;
    if (word.ends_with(":"))
        word.remove_suffix(1);
    else if (word.ends_with("："))
        word.remove_suffix(std::string_view("：").size());
    return word == "合计" || word == "总计" || word == "小计";
}

bool holdsDigit(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each position is tested as an ASCII digit and through core::fullWidthAscii, so a
        // full-width digit also counts.
        if (core::isDigit(text[i]) || core::isDigit(core::fullWidthAscii(p + i, text.size() - i)))
            return true;
    }
    return false;
}

bool withoutBlanks(std::string_view text, std::string &out)
{
    // Most texts hold no byte a blank starts with: nothing to copy.
    if (!std::memchr(text.data(), ' ', text.size()) && !std::memchr(text.data(), '\t', text.size())
        && !std::memchr(text.data(), '\xC2', text.size()) && !std::memchr(text.data(), '\xE3', text.size()))
        return false;
    // The quick scan looks only for a space, a tab and the lead bytes that blanks begin with, so
    // finding one does not prove there is a blank; any decides the result, and out is untouched
    // when the scan finds nothing.
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        if (const int n = core::leadingBlank(p + i, text.size() - i)) {
            i += static_cast<std::size_t>(n);
            any = true;
        } else {
            out += text[i++];
        }
    }
    return any;
}

std::string_view textFormula(std::string_view text)
{
    // For example, ="110101" gives 110101, while ="" gives an empty view, the same answer as for a
    // text that is no formula.
    if (text.size() < 3 || !text.starts_with("=\"") || !text.ends_with('"'))
        return {};
    return text.substr(2, text.size() - 3);
}

} // namespace listcheck
