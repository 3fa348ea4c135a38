#pragma once
// Rows put together from markup that places cells one after another, some
// at a column of their own, some spanning columns and rows (a web page's
// table, an XML workbook's worksheet): a spanned value fills its first
// cell and the rest stay empty, as merged cells read, and cells spanned from
// rows above push the following ones right. Checked against the sheet's
// limits and ReadLimits as the cells come; the rows wait in a queue, with
// their text, until they are taken.

#include "workbook/cell.h"
#include "workbook/readlimits.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

class GridRows {
public:
    explicit GridRows(const ReadLimits &limits) : m_limits(limits) {}

    // For a new sheet: forgets the queue, the spans and the counts.
    void reset();

    // Starts row number (1-based, above the last one). False with *why.
    bool beginRow(std::uint32_t number, std::string *why);
    // The column (0-based) of the next cell that names none: after the last
    // one, past columns spanned from rows above.
    std::uint32_t nextColumn() const;
    // A cell at column spanning across more columns and down more rows
    // (0 and 0 for one cell). An Empty one only takes its place.
    bool addCell(std::uint32_t column, std::uint32_t across, std::uint32_t down, CellKind kind, double number,
                 std::string_view text, bool formula, std::string *why);
    // Queues the row when it holds a value. False with *why when the
    // sheet's cells pass their limit.
    bool endRow(std::string *why);
    bool inRow() const { return m_inRow; }
    std::uint32_t lastRow() const { return m_rowNumber; }

    std::size_t queued() const { return m_filled - m_taken; }
    std::size_t queuedCells() const { return m_queuedCells; }
    // The next queued row, valid until the next call or reset(); null when
    // none is left.
    const Row *take();

private:
    struct LocalText {
        std::uint32_t column;
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Pending {
        Row row;
        std::string storage;
        std::vector<LocalText> local;
    };

    const ReadLimits &m_limits;
    std::vector<Pending> m_queue;
    std::size_t m_filled = 0;
    std::size_t m_taken = 0;
    std::size_t m_queuedCells = 0;
    std::vector<std::uint32_t> m_coveredTo; // per column: the last row a span from above covers
    std::uint32_t m_rowNumber = 0;
    std::uint32_t m_cursor = 0; // the column after the last cell
    bool m_inRow = false;
    bool m_rowHasValue = false;
    std::uint64_t m_sheetCells = 0;
    std::uint64_t m_sheetText = 0;
};

} // namespace workbook
