#pragma once
// The row's own sex and birth-date columns held against the number: where
// they are (by header name, or as the options name them), and what a row's
// values say against the number's. The number's verdict never changes; a
// disagreement is written in the 核对 column.

#include "identity/deepcheck.h"
#include "identity/words.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace listcheck {

struct CrossColumns {
    int sex = -1; // 0-based; -1: none
    int birth = -1;
};

// Whether a header field names a sex or a birth-date column.
bool isSexHeader(std::string_view field);
bool isBirthHeader(std::string_view field);

// The columns from the header row's fields (UTF-8, unquoted; none without
// a header) of a list with delimiter (0: plain lines, no columns), and the
// options' values (a header name or a 1-based number; empty: found by
// name). numberColumn is never taken. False with *error when an option's
// column is not there.
bool findCrossColumns(const std::vector<std::string> &header, char delimiter, int numberColumn,
                      const QString &sexOption, const QString &birthOption, CrossColumns *columns, QString *error);

struct CrossOutcome {
    bool mismatch = false;
    int unreadable = 0; // values that could not be read
};

// Compares the row's values (field text, unquoted; empty when the column is
// missing) with the number's, appending the 核对 text (no delimiters) in
// language to out.
CrossOutcome appendCrossCheck(std::string &out, std::string_view sex, std::string_view birth,
                              const identity::DeepResult &number, identity::Language language);

} // namespace listcheck
