#pragma once
// Writes the checked workbook with libxlsxwriter in its constant-memory
// mode (one row in memory at a time): a sheet with the input's values, of
// the same types, and the appended text columns; then a sheet "汇总" with
// the counts. The header row (the first written) is frozen and carries an
// autofilter; rows flagged are filled in a light colour. Values shaped like
// identity numbers are written as text with the text format, so a
// spreadsheet cannot round them again (an 18-digit number a spreadsheet had
// stored as a number keeps the digits that survived).
//
// The workbook is written to a temporary file beside the target and renamed
// into place by commit(); discard(), a failure or the destructor leaves
// nothing behind.
//
//   workbook::WorkbookWriter out;
//   if (!out.open(target, sheetName)) fail(out.errorString());
//   out.writeRow(headerCells, appendedHeaders, false);
//   for each row: out.writeRow(cells, appendedTexts, !valid);   // false: stop, errorString()
//   out.writeSummary({{"行数", n}, {"有效", v}, ...});
//   if (!out.commit()) fail(out.errorString());

#include "workbook/cell.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace workbook {

struct SummaryCount {
    std::string_view label;
    std::int64_t count = 0;
    bool counted = true; // false: a line of text alone (what was checked)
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

    // The next row of the checked sheet: the input's cells at their columns
    // (Empty ones are left blank), the appended texts from column
    // inputColumns on, and any cells of the row past inputColumns after the
    // appended ones (moved, not lost). flagged fills the row. False when the
    // row cannot be stored (more rows or columns than a sheet has, a text
    // over 32,767 characters); the workbook is then dropped.
    bool writeRow(std::span<const Cell> cells, std::span<const std::string_view> appended, bool flagged);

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

    QString m_target;
    QString m_temporary;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_worksheet *m_summary = nullptr;
    lxw_format *m_formats[2][StyleCount] = {};
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0; // the widest row written
    int m_inputColumns = -1;
    std::string m_scratch;
    QString m_error;
};

} // namespace workbook
