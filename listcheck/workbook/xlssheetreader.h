#pragma once
// The rows of one sheet of an .xls (BIFF5/BIFF8 in an OLE compound file),
// read with freexl. freexl loads the selected sheet into memory whole (an
// .xls sheet has at most 65,536 rows and 256 columns); it reads no formula
// results and gives booleans as the numbers 0 and 1.

#include "listcheck/workbook/cell.h"
#include "listcheck/workbook/readlimits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

class XlsWorkbook {
public:
    XlsWorkbook() = default;
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    // path in the file system's encoding. False with *error.
    bool open(const std::string &path, const ReadLimits &limits, std::string *error);
    const std::vector<std::string> &sheetNames() const { return m_names; }

    // Selects sheet index (0-based) and starts at its first row.
    bool selectSheet(std::uint32_t index, std::string *error);
    // The next row with a value, or null at the end or when a limit of
    // ReadLimits is crossed (failed(), error()). Valid until the next call.
    const Row *next();
    bool failed() const { return !m_error.empty(); }
    const std::string &error() const { return m_error; }
    std::uint32_t rowsDone() const { return m_row; }
    std::uint32_t rowsTotal() const { return m_rows; }

private:
    const void *m_handle = nullptr;
    ReadLimits m_limits;
    std::string m_error;
    std::uint32_t m_sheet = 0;
    std::uint64_t m_sheetCells = 0;
    std::uint64_t m_sheetText = 0;
    std::vector<std::string> m_names;
    std::uint32_t m_rows = 0;
    std::uint16_t m_columns = 0;
    std::uint32_t m_row = 0;
    Row m_current;
    std::string m_storage;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_local; // column, offset (text runs to the next offset)
};

// freexl's error code as words.
std::string freexlMessage(int code);

} // namespace workbook
