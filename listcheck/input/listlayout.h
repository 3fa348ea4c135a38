#pragma once
// How a list is laid out, decided once from the start of the input: its
// encoding, the delimiter (or plain lines), whether the first row is a
// header, and which column holds the numbers.

#include "listcheck/input/encoding.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
    int columns = 1; // fields of the header row (without one, the most common)
    QByteArray lineEnd = "\r\n";
};

// The encoding of a sample from the start of the input: UTF-8 with a BOM,
// else the one of UTF-8 and GB 18030 that leaves fewer of the sample's
// bytes undecoded, UTF-8 on a tie (the bad rows are reported one by one).
Encoding detectEncoding(const QByteArray &sample, bool wholeInput, int *bomLength);

// What the layout is told, besides the sample.
struct LayoutRequest {
    QString column;          // --column: a header name or a 1-based number; empty: found
    qint64 headerRow = 0;    // --header-row, as the clerk sees the row; 0: found
    int knownDelimiter = -1; // when 0 or more, the delimiter (a workbook's sheet is CSV)
    bool wholeInput = false; // the sample is the whole input
    // The row the clerk sees for a line of the sample (a workbook's sheet
    // row); empty: the line itself.
    std::function<qint64(qint64)> rowOfLine;
};

// What the layout found out besides the layout, to say what was checked.
struct LayoutFindings {
    std::string headerText; // the number column's heading; empty without a header
    qint64 headerRow = 0;   // the header's row as the clerk sees it; 0: none
    int otherColumn = -1;   // a second column nearly as full of numbers
    // The header's fields, a two-row header's upper row filling the lower
    // row's empty cells: what the row's own columns are found by.
    std::vector<std::string> headerFields;
};

// The records that end within the sample (at most max): the layout reads no
// record the sample cuts off. eof: the sample is the whole input.
int wholeRecords(std::string_view sample, bool eof, char delimiter, int max);

// The delimiters a list may have, for a caller that reads on until the
// sample holds enough whole records with each of them.
inline constexpr char kDelimiters[] = {',', ';', '\t'};

// Records the layout looks at: the caller reads that many whole records
// into the sample, where the input has them.
constexpr int kLayoutRecords = 200;

// Delimiter, header row and column from a sample (UTF-8, BOM removed). The
// header is the row that names the number column, else the row above the
// first number, among the first rows (a roster's title and unit rows
// stand above it; a two-row header is read by its lower row). False with
// *error when the column or the header row asked for cannot be found, or
// (without a column asked for) no column holds numbers.
bool detectLayout(const QByteArray &utf8Sample, const LayoutRequest &request, ListLayout *layout,
                  LayoutFindings *findings, QString *error);

// A header field as names are compared: without case, blanks (ASCII and
// not), "_", "-", "." and "*" (a required field's mark), so that
// "Date of Birth", "date_of_birth" and "*出生日期" read alike.
std::string headerKey(std::string_view field);

// Whether a header field names the column of identity numbers.
bool isNumberHeader(QByteArrayView field);

} // namespace listcheck
