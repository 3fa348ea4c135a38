#pragma once
// A copy of a reader's row that owns its text, for keeping a row past the
// reader's next call (batches handed to other threads).

#include "workbook/cell.h"

#include <string>

namespace workbook {

class OwnedRow {
public:
    OwnedRow() = default;
    explicit OwnedRow(const Row &row) { assign(row); }
    OwnedRow(const OwnedRow &other) { assign(other.m_row); }
    OwnedRow &operator=(const OwnedRow &other)
    {
        if (this != &other)
            assign(other.m_row);
        return *this;
    }
    // A moved std::string may move its text (short strings live inside it),
    // so the views are set again.
    OwnedRow(OwnedRow &&other) noexcept { *this = std::move(other); }
    OwnedRow &operator=(OwnedRow &&other) noexcept;

    void assign(const Row &row);
    const Row &row() const { return m_row; }

private:
    void pointViews();

    Row m_row;
    std::string m_text;
};

} // namespace workbook
