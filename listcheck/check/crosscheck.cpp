/*
 * Finds the list's own sex and birth-date columns in the header and holds their values against
 * what the number says. findCrossColumns picks each column from an option (a 1-based number or a
 * header name) or, without one, from known header names, skipping the number's column.
 * appendCrossCheck reads each cell with readSex and readDate, appends a note to out for each
 * disagreement, and counts the cells it cannot read.
 */
#include "listcheck/check/crosscheck.h"

#include "identity/isodate.h"
#include "listcheck/check/cellvalues.h"
#include "listcheck/input/listlayout.h"

#include <array>
#include <vector>

namespace listcheck {
namespace {

// Each comparison is made on headerKey of the field, so names must be listed in that form.
template <std::size_t N> bool among(std::string_view field, const std::array<std::string_view, N> &names)
{
    const std::string key = headerKey(field);
    for (std::string_view name : names) {
        if (key == name)
            return true;
    }
    return false;
}

// Without an option, the first header other than numberColumn that named accepts wins; none found
// is no error, column stays -1.
bool findColumn(const std::vector<std::string> &header, int numberColumn, const QString &option,
                bool (*named)(std::string_view), const char *what, int *column, QString *error)
{
    *column = -1;
    if (option.isEmpty()) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (static_cast<int>(i) != numberColumn && named(header[i])) {
                *column = static_cast<int>(i);
                return true;
            }
        }
        return true;
    }
    bool isNumber = false;
    const int n = option.toInt(&isNumber);
    // A 1-based number such as "3" gives column 2; zero or a negative number fails with the
    // message.
    if (isNumber) {
        if (n < 1) {
            *error = QStringLiteral("--%1-column %2: columns are counted from 1").arg(QLatin1String(what), option);
            return false;
        }
        *column = n - 1;
        return true;
    }
    // A name is matched through headerKey against every header, the number's column included; the
    // first match wins.
    const std::string wanted = headerKey(option.toStdString());
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (headerKey(header[i]) == wanted) {
            *column = static_cast<int>(i);
            return true;
        }
    }
    *error = QStringLiteral("--%1-column: no column named \"%2\" in the first row").arg(QLatin1String(what), option);
    return false;
}

} // namespace

bool isSexHeader(std::string_view field)
{
    static constexpr std::array<std::string_view, 5> kNames = {"性别", "sex", "gender", "性別", "xb"};
    return among(field, kNames);
}

bool isBirthHeader(std::string_view field)
{
    static constexpr std::array<std::string_view, 12> kNames = {"出生日期",    "出生年月",     "出生年月日", "生日",
                                                                "出生时间",    "出生日期时间", "birth",      "birthday",
                                                                "dateofbirth", "birthdate",    "dob",        "csrq"};
    return among(field, kNames);
}

bool findCrossColumns(const std::vector<std::string> &header, char delimiter, int numberColumn,
                      const QString &sexOption, const QString &birthOption, CrossColumns *columns, QString *error)
{
    if (!findColumn(header, numberColumn, sexOption, &isSexHeader, "sex", &columns->sex, error))
        return false;
    if (!findColumn(header, numberColumn, birthOption, &isBirthHeader, "birth", &columns->birth, error))
        return false;
    // Plain lines are cleared only after both lookups, so a bad option still fails for them.
    if (delimiter == 0) // plain lines have one column: the numbers
        *columns = CrossColumns();
    return true;
}

CrossOutcome appendCrossCheck(std::string &out, std::string_view sex, std::string_view birth,
                              const identity::DeepResult &number, identity::Language language)
{
    const identity::Words &w = identity::words(language);
    CrossOutcome outcome;
    // Without a number there is nothing to compare, so neither cell is read nor counted
    // unreadable.
    if (!number.hasNumber)
        return outcome; // nothing sure to hold them against
    const std::size_t start = out.size();
    if (!sex.empty()) {
        const SexValue value = readSex(sex);
        if (value.kind == ValueKind::Unreadable) {
            ++outcome.unreadable;
        } else if (value.kind == ValueKind::Read && value.male != number.male()) {
            out.append(w.sexDiffers);
            out.append(identity::sexWord(w, number.male()));
        }
    }
    // A number with no birth date (0) leaves the birth cell unread.
    if (!birth.empty() && number.birthDate != 0) {
        const DateValue value = readDate(birth);
        if (value.kind == ValueKind::Unreadable) {
            ++outcome.unreadable;
        } else if (value.kind == ValueKind::Read) {
            // A month-only cell compares year and month: 19870300/100 = 198703 equals
            // 19870315/100, so no note.
            const bool differs =
                value.monthOnly() ? value.date / 100 != number.birthDate / 100 : value.date != number.birthDate;
            if (differs) {
                // The separator goes only between two notes, after a sex note.
                if (out.size() > start)
                    out.append(w.separator);
                out.append(w.birthDateDiffers);
                char date[identity::kIsoDateLength];
                identity::writeIsoDate(date, number.birthDate);
                out.append(date, identity::kIsoDateLength);
            }
        }
    }
    // Set from what was appended, so an unreadable cell alone is never a mismatch.
    outcome.mismatch = out.size() > start;
    return outcome;
}

} // namespace listcheck
