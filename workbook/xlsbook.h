#pragma once
// An .xls as quvexa-xls-rows reads it: the cells freexl gives, with the
// cached results of formula cells (which freexl leaves empty) read from the
// workbook stream beside it, and each sheet's visibility. A password or a
// record that freexl or the stream's walk refuses makes the file unreadable
// with a reason.

#include "workbook/biffrecords.h"
#include "workbook/cell.h"
#include "workbook/freexlbook.h"
#include "workbook/olestream.h"
#include "workbook/xlsframes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

// What the OLE file at path holds: freexl's first look, and whether the
// workbook is encrypted.
xlsframes::OleVerdict identifyXls(const char *path);

class XlsBook {
public:
    // path in the file system's encoding. False with *error.
    bool open(const char *path, std::string *error);
    const std::vector<biff::SheetEntry> &sheets() const { return m_globals.sheets; }

    // Selects sheet index (0-based) and starts at its first row.
    bool selectSheet(std::uint32_t index, std::string *error);
    std::uint32_t rows() const { return m_rows; }
    std::uint16_t columns() const { return m_columns; }
    // The next row with a value, or null at the sheet's end. Valid until the
    // next call.
    const Row *next();

private:
    OleWorkbookStream m_stream;
    biff::Globals m_globals;
    FreexlBook m_freexl;
    biff::FormulaResults m_formulas;
    std::size_t m_formula = 0;      // the next formula result to give
    const Row *m_pending = nullptr; // freexl's next row, not given yet
    bool m_freexlDone = false;
    std::uint32_t m_rows = 0;
    std::uint16_t m_columns = 0;
    Row m_current;
};

} // namespace workbook
