#pragma once
// How a list is laid out, decided once from the start of the input: its
// encoding, the delimiter (or plain lines), whether the first row is a
// header, and which column holds the numbers.

#include "listcheck/input/encoding.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace listcheck {

struct ListLayout {
    Encoding encoding = Encoding::Utf8;
    int bomLength = 0;    // bytes of byte order mark at the start
    char delimiter = ','; // 0: plain text, one number a line
    bool header = false;
    // Records above the header (a roster's title, unit and date rows, the
    // group row of a two-row header): written as they are, with nothing
    // appended, and neither checked nor counted.
    int titleRows = 0;
    int column = 0;  // 0-based
    int columns = 1; // fields of the header row (of the first row without one)
    QByteArray lineEnd = "\r\n";
};

// The encoding of a sample from the start of the input: UTF-8 with a BOM,
// else the one of UTF-8 and GB 18030 that leaves fewer of the sample's
// bytes undecoded, UTF-8 on a tie (the bad rows are reported one by one).
Encoding detectEncoding(const QByteArray &sample, bool wholeInput, int *bomLength);

// Delimiter, header and column from a sample (UTF-8, BOM removed, ending at
// a row boundary unless it is the whole input). column is the --column
// value (a header name or a 1-based number), or empty. False with *error
// when the column cannot be found: a number outside the first row's
// columns or a name not in it, or (without column) no column of numbers.
// knownDelimiter, when 0 or more, is the delimiter (the text a workbook's
// sheet is read as is always CSV).
bool detectLayout(const QByteArray &utf8Sample, const QString &column, ListLayout *layout, QString *error,
                  int knownDelimiter = -1);

// A header field as names are compared: without case, blanks (ASCII and
// not), "_", "-", "." and "*" (a required field's mark), so that
// "Date of Birth", "date_of_birth" and "*出生日期" read alike.
std::string headerKey(std::string_view field);

// Whether a header field names the column of identity numbers.
bool isNumberHeader(QByteArrayView field);

} // namespace listcheck
