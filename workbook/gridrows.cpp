/*
 * Builds rows from cells placed one after another and queues them until take() hands them on.
 * Calls go reset(), then for each row beginRow, any number of nextColumn/addCell, and endRow, with
 * take() between rows or after them. The Pending slots of m_queue are reused, and a slot's text
 * views are set only in take(), once its storage no longer changes. Row spans are kept per column
 * in m_coveredTo as the last row they cover, which nextColumn reads. The sheet-wide cell and text
 * counts add up across rows until reset().
 */
#include "workbook/gridrows.h"

#include "workbook/xlsxsheetreader.h"
#include "workbook/ziparchive.h"

#include <algorithm>

namespace workbook {

void GridRows::reset()
{
    m_queue.clear();
    m_filled = m_taken = 0;
    m_queuedCells = 0;
    m_coveredTo.clear();
    m_rowNumber = 0;
    m_cursor = 0;
    m_inRow = false;
    m_rowHasValue = false;
    m_sheetCells = 0;
    m_sheetText = 0;
}

bool GridRows::beginRow(std::uint32_t number, std::string *why)
{
    // Row numbers must rise strictly. The first row may be any number from 1 up, since m_rowNumber
    // starts at 0.
    if (number <= m_rowNumber) {
        *why = "row " + std::to_string(number) + ": out of order (it follows row " + std::to_string(m_rowNumber) + ")";
        return false;
    }
    if (number > kMaxRows) {
        *why = "row " + std::to_string(number) + ": past the last row a sheet has";
        return false;
    }
    // When every queued row has been taken, the queue rewinds to slot 0, so slots and their
    // capacity are reused rather than added.
    if (m_taken == m_filled) {
        m_taken = m_filled = 0;
        m_queuedCells = 0;
    }
    // A new slot is added only when every existing one holds a row not yet taken.
    if (m_filled == m_queue.size())
        m_queue.emplace_back();
    Pending &p = m_queue[m_filled];
    p.row.number = number;
    p.row.cells.clear();
    p.storage.clear();
    p.local.clear();
    m_rowNumber = number;
    m_cursor = 0;
    m_inRow = true;
    m_rowHasValue = false;
    return true;
}

// For example, with the cursor at 0 and a rowspan of 3 started at row 2 in column 0,
// m_coveredTo[0] is 4. At rows 3 and 4 this gives column 1, and at row 5 it gives column 0 again.
std::uint32_t GridRows::nextColumn() const
{
    std::uint32_t column = m_cursor;
    while (column < m_coveredTo.size() && m_coveredTo[column] >= m_rowNumber)
        ++column;
    return column;
}

bool GridRows::addCell(std::uint32_t column, std::uint32_t across, std::uint32_t down, CellKind kind, double number,
                       std::string_view text, bool formula, std::string *why)
{
    const std::string cell =
        "row " + std::to_string(m_rowNumber) + ": cell " + columnName(column + 1) + std::to_string(m_rowNumber);
    if (column < m_cursor) {
        *why = cell + " out of order";
        return false;
    }
    // Testing across against kMaxColumns - column keeps column + across below kMaxColumns without
    // computing a sum that could overflow.
    if (column >= kMaxColumns || across >= kMaxColumns - column) {
        *why = cell + (across > 0 ? " spans" : " is") + " past the last column a sheet has";
        return false;
    }
    const std::uint32_t last = column + across;
    if (down > 0) {
        if (m_coveredTo.size() <= last)
            m_coveredTo.resize(last + 1u, 0);
        // The covered row is capped at kMaxRows, so m_rowNumber plus down cannot overflow.
        const std::uint32_t to = m_rowNumber + std::min(down, kMaxRows - m_rowNumber);
        for (std::uint32_t c = column; c <= last; ++c)
            m_coveredTo[c] = std::max(m_coveredTo[c], to);
    }
    // The cursor moves past the whole span even for an Empty cell; this is how empty and spanned
    // cells keep their place.
    m_cursor = last + 1;
    if (kind == CellKind::Empty)
        return true;
    // This is the slot that beginRow prepared, so addCell is valid only between beginRow and
    // endRow.
    Pending &p = m_queue[m_filled];
    if (text.size() > m_limits.maxCellBytes) {
        *why = cell + ": the text is longer than " + byteCountText(m_limits.maxCellBytes);
        return false;
    }
    if (p.storage.size() + text.size() > m_limits.maxRowBytes) {
        *why = "row " + std::to_string(m_rowNumber) + ": holds more than " + byteCountText(m_limits.maxRowBytes)
            + " of text";
        return false;
    }
    m_sheetText += text.size();
    if (m_sheetText > m_limits.maxSheetTextBytes) {
        *why = "row " + std::to_string(m_rowNumber) + ": the sheet holds more than "
            + byteCountText(m_limits.maxSheetTextBytes) + " of text";
        return false;
    }
    p.row.cells.resize(column + 1u);
    Cell &c = p.row.cells[column];
    c.kind = kind;
    c.number = number;
    c.formula = formula;
    // Only the offset and length are stored; the view into storage is made in take().
    p.local.push_back(
        LocalText{column, static_cast<std::uint32_t>(p.storage.size()), static_cast<std::uint32_t>(text.size())});
    p.storage.append(text);
    m_rowHasValue = true;
    return true;
}

bool GridRows::endRow(std::string *why)
{
    m_inRow = false;
    // A row with no value is not queued, and its slot is taken again by the next beginRow.
    if (!m_rowHasValue)
        return true;
    Pending &p = m_queue[m_filled];
    // cells.size() reaches the last value's column, with the empty cells before it included: a row
    // whose only value is in column 5 counts 6.
    m_sheetCells += p.row.cells.size();
    if (m_sheetCells > m_limits.maxSheetCells) {
        *why = "row " + std::to_string(m_rowNumber) + ": the sheet holds more than "
            + std::to_string(m_limits.maxSheetCells) + " cells";
        return false;
    }
    m_queuedCells += p.row.cells.size();
    ++m_filled;
    return true;
}

// Sets the text views of the row it returns. The slot is left unchanged until beginRow rewinds the
// queue after it has emptied.
const Row *GridRows::take()
{
    if (m_taken == m_filled)
        return nullptr;
    Pending &p = m_queue[m_taken++];
    for (const LocalText &t : p.local)
        p.row.cells[t.column].text = std::string_view(p.storage.data() + t.offset, t.length);
    return &p.row;
}

} // namespace workbook
