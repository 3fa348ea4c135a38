#pragma once
// An .xls (BIFF5/BIFF8 in an OLE compound file) read with freexl, for
// quvexa-xls-rows only: freexl runs in that process of its own, so that a
// fault in it ends the helper, not the program reading the list. freexl
// loads the selected sheet into memory whole (an .xls sheet has at most
// 65,536 rows and 256 columns); it reads no formula results (xlsbook.h
// adds them) and gives booleans as the numbers 0 and 1.

#include "workbook/cell.h"
#include "workbook/xlsframes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

// What the OLE file at path holds, by freexl's first look at it.
xlsframes::OleVerdict identifyOle(const char *path);

class FreexlBook {
public:
    FreexlBook() = default;
    ~FreexlBook();
    FreexlBook(const FreexlBook &) = delete;
    FreexlBook &operator=(const FreexlBook &) = delete;

    // path in the file system's encoding. False with *error.
    bool open(const char *path, std::string *error);
    const std::vector<std::string> &sheetNames() const { return m_names; }

    // Selects sheet index (0-based) and starts at its first row.
    bool selectSheet(std::uint32_t index, std::string *error);
    std::uint32_t rows() const { return m_rows; }
    std::uint16_t columns() const { return m_columns; }
    // The next row with a value, or null at the sheet's end. Valid until the
    // next call.
    const Row *next();

private:
    const void *m_handle = nullptr;
    std::vector<std::string> m_names;
    std::uint32_t m_rows = 0;
    std::uint16_t m_columns = 0;
    std::uint32_t m_row = 0;
    Row m_current;
    std::string m_storage;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_local; // column, offset (text runs to the next offset)
};

} // namespace workbook
