#pragma once
// Writes the checked workbook with libxlsxwriter in its constant-memory
// mode (one row in memory at a time): a sheet with the input's values, of
// the same types, and the appended columns; then a sheet "汇总" with the
// counts. Rows go at the sheet rows they are given, in increasing order,
// so the rows passed over stay empty and a row keeps the number it had in
// the input. The header row is frozen and carries an autofilter; rows
// flagged are filled in a light colour. Values shaped like identity numbers
// are written as text with the text format, so a spreadsheet cannot round
// them again (an 18-digit number a spreadsheet had stored as a number keeps
// the digits that survived). Columns are made as wide as the header and
// the first rows below it show (CJK characters count two), within a
// maximum.
//
// The workbook is written to a temporary file beside the target and renamed
// into place by commit(); discard(), a failure or the destructor leaves
// nothing behind.
//
//   workbook::WorkbookWriter out;
//   if (!out.open(target, sheetName, inputColumns)) fail(out.errorString());
//   out.writeRow(0, {titleCells}, RowKind::Plain);                       // rows above the header
//   out.writeRow(2, {headerCells, appendedHeaders}, RowKind::Header);
//   for each row: out.writeRow(row, {cells, appended, surplus}, kind);  // false: stop, errorString()
//   out.writeSummary({{"行数", n}, {"有效", v}, ...});
//   if (!out.commit()) fail(out.errorString());

#include "workbook/cell.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace workbook {

struct SummaryCount {
    std::string_view label;
    std::int64_t count = 0;
    bool counted = true; // false: a line of text alone (what was checked)
};

// A row's cells by where they go: the input's from column A, the appended
// ones from the input's width on (open()'s inputColumns), and the cells of
// a row wider than the input after the appended ones (moved, not lost).
struct RowCells {
    std::span<const Cell> input;
    std::span<const Cell> appended;
    std::span<const Cell> surplus;
};

enum class RowKind : std::uint8_t {
    Plain,
    Flagged, // filled: the row needs attention
    Header,  // frozen with the rows above it; the filter starts here
};

// The light fill of flagged rows (RGB).
constexpr std::uint32_t kFlaggedFill = 0xFFC7CE;
constexpr std::string_view kSummarySheetName = "汇总";

class WorkbookWriter {
public:
    WorkbookWriter();
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    // target: the .xlsx to write. sheetName: the checked sheet's name (made
    // valid for a tab: at most 31 characters, none of []:*?/\; empty gives
    // "核验结果"). inputColumns: where the appended columns start, the same
    // for every row (-1: after the cells of the first row written, the
    // header). False when the temporary file cannot be made beside target.
    bool open(const QString &target, std::string_view sheetName, int inputColumns = -1);

    // A row of the checked sheet at row (0-based), after the rows written
    // so far: the cells at their columns (Empty ones are left blank). False
    // when the row cannot be stored (a row not after the last one, more rows
    // or columns than a sheet has, a text over 32,767 characters); the
    // workbook is then dropped.
    bool writeRow(std::uint32_t row, const RowCells &cells, RowKind kind);
    // The row after the last one written: the cells up to inputColumns, the
    // appended texts, the cells past inputColumns after them. The first row
    // written is the header.
    bool writeRow(std::span<const Cell> cells, std::span<const std::string_view> appended, bool flagged);

    // The column (0-based) shows at least that many characters, whatever
    // its first rows hold: the column of 18-character numbers.
    void reserveWidth(std::uint32_t column, std::size_t characters);

    // The "汇总" sheet: one row per count, label then number.
    bool writeSummary(std::span<const SummaryCount> counts);

    // Finishes the workbook and renames it onto target.
    bool commit();
    // Drops the workbook; nothing is left.
    void discard();

    QString errorString() const { return m_error; }
    std::uint32_t rowsWritten() const { return m_rows; }

private:
    enum Style { Plain, Identity, Date, DateTime, Time, StyleCount };

    bool fail(const QString &message);
    lxw_format *format(Style style, bool flagged) const;
    // One cell; *width gets the characters it shows.
    bool writeCell(std::uint32_t row, std::uint32_t column, const Cell &cell, bool flagged, double *width);
    void setWidths();

    QString m_target;
    QString m_temporary;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_worksheet *m_summary = nullptr;
    lxw_format *m_formats[2][StyleCount] = {};
    std::uint32_t m_rows = 0;    // rows written
    std::uint32_t m_nextRow = 0; // the first row a row may still go to
    std::uint32_t m_columns = 0; // the widest row written
    std::int64_t m_headerRow = -1;
    std::uint32_t m_rowsMeasured = 0; // below the header, for the widths
    std::vector<double> m_widths;     // of each column, in characters
    std::vector<double> m_reserved;   // reserveWidth()'s
    int m_inputColumns = -1;
    std::string m_scratch;
    std::string m_escaped;        // m_scratch as the package holds it (appendEscaped)
    std::vector<Cell> m_appended; // the texts of the row-after-row form
    QString m_error;
};

} // namespace workbook
