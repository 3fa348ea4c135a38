// libFuzzer target: any bytes as the workbook stream of an .xls, through the
// walk quvexa-xls-rows makes beside freexl (biffrecords.h): the globals
// (sheets, visibility, password, formats), then the formula results of
// each worksheet. The seeds are the workbook streams of the workbook seeds'
// .xls files (xls_record_seeds.cpp).
//
// The walk must end (with results or a reason) without reading past the
// bytes, give results in row and column order within an .xls sheet, each
// with text inside the results' text, and a reason whenever it fails.

#include "workbook/biffrecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class MemoryStream final : public workbook::biff::Stream {
public:
    MemoryStream(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, std::size_t size, unsigned char *out) override
    {
        if (offset > m_size || size > m_size - offset)
            return false;
        std::memcpy(out, m_data + offset, size);
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryStream stream(data, size);
    workbook::ReadLimits limits;
    limits.maxSheets = 64;
    limits.maxCellFormats = 4096;
    limits.maxCellBytes = 64u << 10;
    limits.maxSheetTextBytes = 4u << 20;
    limits.maxSheetCells = 1u << 16;
    workbook::biff::Globals globals;
    std::string why;
    if (!workbook::biff::readGlobals(stream, limits, &globals, &why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    if (globals.encrypted || globals.sheets.size() > limits.maxSheets)
        return 0;
    workbook::biff::FormulaResults results;
    for (std::size_t sheet = 0; sheet < globals.sheets.size() && sheet < 4; ++sheet) {
        why.clear();
        if (!workbook::biff::readFormulas(stream, globals, sheet, limits, &results, &why)) {
            if (why.empty())
                std::abort();
            continue;
        }
        for (std::size_t i = 0; i < results.cells.size(); ++i) {
            const workbook::biff::FormulaCell &cell = results.cells[i];
            if (cell.column >= 256 || cell.kind == workbook::CellKind::Empty
                || std::uint64_t(cell.textOffset) + cell.textLength > results.text.size())
                std::abort();
            if (i > 0) {
                const workbook::biff::FormulaCell &before = results.cells[i - 1];
                if (before.row > cell.row || (before.row == cell.row && before.column >= cell.column))
                    std::abort();
            }
        }
    }
    return 0;
}
