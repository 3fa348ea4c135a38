#pragma once
// A sheet of a workbook as the text the list engine reads: each row that
// holds a value becomes one CSV record (comma, CR LF), its cells written as
// the spreadsheet shows them, up to its last cell that shows anything. So a
// workbook gets the same layout detection, checks, workers and output as a
// CSV list, and nothing of the engine needs to know where its rows came
// from.
//
// Two things a CSV record cannot carry are kept beside it:
// - the sheet row each record came from (empty rows are skipped), so that
//   problems name the row the clerk sees;
// - the typed cells of each record with its sheet row, when the output is a
//   workbook that must keep the input's numbers, dates and booleans as such
//   and each row at its row (TypedRows).

#include "workbook/ownedrow.h"

#include <QIODevice>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace workbook {
class WorkbookReader;
}

namespace listcheck {

// The rows read and not yet written, in order: the reader appends, the
// workbook output takes them from the front as their records come out.
using TypedRows = std::deque<workbook::OwnedRow>;

class WorkbookInput : public QIODevice {
public:
    // reader has the sheet open. typedRows may be null (a CSV output needs
    // only the text).
    WorkbookInput(workbook::WorkbookReader &reader, TypedRows *typedRows);

    static constexpr char kDelimiter = ',';

    bool isSequential() const override { return true; }

    // The sheet row of a line of the text (1-based); 0 for no line.
    qint64 sheetRow(qint64 line) const;

    // How a cell reads as text: an 18-digit number a spreadsheet stored as a
    // number in the scientific form it writes with the 15 digits it kept
    // ("1.10101199003071E+17", which the check calls damaged), a whole number as its digits, anything else
    // as the file gives it.
    static void appendCellText(std::string &out, const workbook::Cell &cell);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Renders the next row into m_pending; false at the end or on an error.
    bool renderNext();

    workbook::WorkbookReader &m_reader;
    TypedRows *const m_typedRows;
    std::string m_pending;
    std::size_t m_pendingAt = 0;
    std::string m_field;
    qint64 m_line = 1; // the line the next record starts on
    // (first line, sheet row minus line) wherever that difference changes.
    std::vector<std::pair<qint64, qint64>> m_rowOffsets;
    bool m_done = false;
};

} // namespace listcheck
