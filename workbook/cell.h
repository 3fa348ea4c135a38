#pragma once
// A row of a sheet as the workbook readers give it, and as the workbook
// writer takes it: the cells from column A on, each with its kind and text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace workbook {

enum class CellKind : std::uint8_t {
    Empty, // no value (also a cell missing from the file, and a formula without a cached result)
    Text,  // shared, inline or rich text (runs joined), or a formula's text result
    Number,
    Date, // a number shown as a date or a time
    Boolean,
    Error, // "#DIV/0!", "#N/A", ...
};

struct Cell {
    CellKind kind = CellKind::Empty;
    // The value is the cached result of a formula.
    bool formula = false;
    // Number: the value. Date: the serial day in the 1900 date system (1904
    // workbooks are converted). Boolean: 0 or 1.
    double number = 0;
    // Text: the text (UTF-8). Number: the value exactly as the file stores it
    // (an .xlsx's <v> text, so "1.10101199003071E+017" shows what a spreadsheet
    // kept of an 18-digit number); for an .xls, the number as a spreadsheet
    // shows it in the General format (15 significant digits). Date:
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" when it has a time of day,
    // "HH:MM:SS" for a time alone. Boolean: "TRUE" or "FALSE". Error: the
    // error text.
    // From a reader, valid until its next call to next().
    std::string_view text;
};

struct Row {
    // The row number the spreadsheet shows (1-based). Rows without any value
    // are not given, so numbers may jump.
    std::uint32_t number = 0;
    // cells[0] is column A. Cells missing from the file stand here as Empty,
    // so a value is always at its own column.
    std::vector<Cell> cells;
};

} // namespace workbook
