/*
 * Copies a reader's row into storage the copy owns. All cell texts are packed end to end in one
 * string, and each cell's text view is then pointed at its slice.
 */
#include "workbook/ownedrow.h"

namespace workbook {

void OwnedRow::assign(const Row &row)
{
    std::size_t size = 0;
    for (const Cell &c : row.cells)
        size += c.text.size();
    m_text.clear();
    // Reserving the summed length gives the packed text a single allocation.
    m_text.reserve(size);
    m_row.number = row.number;
    m_row.cells.assign(row.cells.begin(), row.cells.end());
    for (const Cell &c : row.cells)
        m_text.append(c.text);
    // Views are set only after all text is appended, because an append may move the buffer.
    pointViews();
}

OwnedRow &OwnedRow::operator=(OwnedRow &&other) noexcept
{
    if (this != &other) {
        m_row = std::move(other.m_row);
        m_text = std::move(other.m_text);
        pointViews();
    }
    return *this;
}

// This relies on each view still holding its cell's length, with the texts laid out in cell order.
void OwnedRow::pointViews()
{
    std::size_t at = 0;
    for (Cell &c : m_row.cells) {
        const std::size_t n = c.text.size();
        // With texts "ab", "" and "xyz", m_text is "abxyz" and the views are [0,2), [2,2) and
        // [2,5).
        c.text = std::string_view(m_text).substr(at, n);
        at += n;
    }
}

} // namespace workbook
