/*
 * Reads an .xls from two sources: freexl gives the cell values, and a walk of the workbook stream
 * gives the sheet entries, the encryption flag and the cached results of formula cells. Call
 * open() first, then selectSheet(), then next() repeatedly. open() walks the stream before freexl
 * runs, so an encrypted file is refused before freexl reads it. next() merges freexl's rows with
 * the formula cells by row number. Where both name the same cell, freexl's value wins. identifyXls
 * adds the encryption check to the OLE verdict.
 */
#include "workbook/xlsbook.h"

#include <algorithm>

namespace workbook {

namespace {

const char kPassword[] = "a password-protected workbook: save it without a password first";

std::string damagedBecause(const std::string &why) { return "a damaged workbook (" + why + ")"; }

} // namespace

// Only a Workbook verdict is looked into further. If the stream cannot be opened or its globals
// cannot be read, the first verdict stands. Only a readable FILEPASS turns it into Encrypted.
xlsframes::OleVerdict identifyXls(const char *path)
{
    const xlsframes::OleVerdict verdict = identifyOle(path);
    if (verdict != xlsframes::OleVerdict::Workbook)
        return verdict;
    OleWorkbookStream stream;
    biff::Globals globals;
    std::string why;
    if (stream.open(path, &why) && biff::readGlobals(stream, ReadLimits{}, &globals, &why) && globals.encrypted)
        return xlsframes::OleVerdict::Encrypted;
    return verdict;
}

bool XlsBook::open(const char *path, std::string *error)
{
    // The stream's own walk comes first: after a FILEPASS the records are
    // encrypted, and freexl would read them as garbage.
    std::string why;
    if (!m_stream.open(path, &why)) {
        *error = why;
        return false;
    }
    if (!biff::readGlobals(m_stream, ReadLimits{}, &m_globals, &why)) {
        *error = damagedBecause(why);
        return false;
    }
    if (m_globals.encrypted) {
        *error = kPassword;
        return false;
    }
    if (!m_freexl.open(path, error))
        return false;
    // The two sources must agree sheet by sheet, because names are copied across by index and
    // selectSheet uses one index for both. For example, freexl finding 3 sheets and the stream 4
    // fails here.
    if (m_freexl.sheetNames().size() != m_globals.sheets.size()) {
        *error = damagedBecause("freexl finds " + std::to_string(m_freexl.sheetNames().size()) + " sheets, the stream "
                                + std::to_string(m_globals.sheets.size()));
        return false;
    }
    // freexl's names, as before; the walk gave the rest.
    for (std::size_t i = 0; i < m_globals.sheets.size(); ++i)
        m_globals.sheets[i].name = m_freexl.sheetNames()[i];
    return true;
}

// The sheet's size is the larger of freexl's extent and the last formula cell's 1-based position.
// For example, a formula at row 9, column 4 (0-based), with freexl reporting 5 rows and 3 columns,
// gives 10 rows and 5 columns.
bool XlsBook::selectSheet(std::uint32_t index, std::string *error)
{
    if (!m_freexl.selectSheet(index, error))
        return false;
    std::string why;
    if (!biff::readFormulas(m_stream, m_globals, index, ReadLimits{}, &m_formulas, &why)) {
        *error = damagedBecause(why); // the reader names the sheet
        return false;
    }
    m_rows = m_freexl.rows();
    m_columns = m_freexl.columns();
    for (const biff::FormulaCell &cell : m_formulas.cells) {
        m_rows = std::max<std::uint32_t>(m_rows, cell.row + 1u);
        m_columns = std::max<std::uint16_t>(m_columns, static_cast<std::uint16_t>(cell.column + 1u));
    }
    // The merge state is reset so that next() starts at this sheet's first row; a kept m_pending
    // would be a row of the previous sheet.
    m_formula = 0;
    m_pending = nullptr;
    m_freexlDone = false;
    return true;
}

// freexl's next row is fetched only once the one held has been given. The row returned is the
// smaller of its 1-based number and the next formula's 0-based row + 1. For example, with freexl's
// row 5 pending and a formula at row 2, this call gives row 3 with only formula cells, and row 5
// stays pending. The merge relies on the formula cells coming in row order.
const Row *XlsBook::next()
{
    if (!m_pending && !m_freexlDone) {
        m_pending = m_freexl.next();
        m_freexlDone = m_pending == nullptr;
    }
    const std::vector<biff::FormulaCell> &formulas = m_formulas.cells;
    if (!m_pending && m_formula == formulas.size())
        return nullptr;
    // UINT32_MAX stands for "no freexl row left", so the min below picks the formula's row.
    std::uint32_t number = m_pending ? m_pending->number : UINT32_MAX;
    if (m_formula < formulas.size())
        number = std::min<std::uint32_t>(number, formulas[m_formula].row + 1u);
    m_current.number = number;
    m_current.cells.clear();
    if (m_pending && m_pending->number == number) {
        // Its text stays valid until freexl's next row is asked for, which
        // is at this reader's next call.
        m_current.cells = m_pending->cells;
        m_pending = nullptr;
    }
    // Formula cells grow the row to their column. Their text views point into m_formulas.text,
    // which stays valid until the next selectSheet.
    for (; m_formula < formulas.size() && formulas[m_formula].row + 1u == number; ++m_formula) {
        const biff::FormulaCell &f = formulas[m_formula];
        if (f.column >= m_current.cells.size())
            m_current.cells.resize(f.column + 1u);
        Cell &cell = m_current.cells[f.column];
        // A cell that freexl filled keeps freexl's value.
        if (cell.kind != CellKind::Empty)
            continue;
        cell.kind = f.kind;
        cell.formula = true;
        cell.number = f.number;
        cell.text = std::string_view(m_formulas.text.data() + f.textOffset, f.textLength);
    }
    return &m_current;
}

} // namespace workbook
