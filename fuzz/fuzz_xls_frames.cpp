// libFuzzer target: any bytes as the answers of quvexa-xls-rows, through
// the .xls reader (XlsWorkbook): the sheet names, then each of the first
// sheets selected and read to its end, as the automatic sheet choice and the
// list check do. freexl stays out of this process, as it stays out of the
// program: the helper's own output is the input here, and the seeds are the
// helper's real answers for the workbook seeds (xls_frame_seeds.py).
//
// The reader must give rows in order, within an .xls sheet's size, fail
// with a message on anything malformed, and never read past the bytes.

#include "workbook/readlimits.h"
#include "workbook/xlsframes.h"
#include "workbook/xlsrowsprocess.h"
#include "workbook/xlssheetreader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The answers from memory, handed out in pieces of a size the input's first
// byte chooses, so that frames split across reads are fuzzed too; the
// commands go nowhere.
class BytesChannel final : public workbook::RowsChannel {
public:
    BytesChannel(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size)
    {
        if (m_size > 0) {
            m_piece = std::size_t(m_data[0]) + 1;
            ++m_data;
            --m_size;
        }
    }
    std::ptrdiff_t read(char *data, std::size_t size, std::string *) override
    {
        const std::size_t n = std::min({size, m_size, m_piece});
        std::memcpy(data, m_data, n);
        m_data += n;
        m_size -= n;
        return static_cast<std::ptrdiff_t>(n);
    }
    bool write(const char *, std::size_t) override { return true; }
    std::string finish(bool) override { return {}; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_piece = 1;
};

volatile std::size_t g_sink = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    workbook::ReadLimits limits;
    limits.maxRowBytes = 1u << 20;
    limits.maxSheetTextBytes = 8u << 20;
    limits.maxSheetCells = 1u << 20;
    limits.maxSheets = 64;
    workbook::XlsWorkbook book;
    std::string error;
    if (!book.open(std::make_unique<BytesChannel>(data, size), limits, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (book.sheetNames().empty() || book.sheetNames().size() > limits.maxSheets)
        std::abort();
    const std::size_t sheets = std::min<std::size_t>(book.sheetNames().size(), 3);
    for (std::size_t sheet = 0; sheet < sheets; ++sheet) {
        if (!book.selectSheet(static_cast<std::uint32_t>(sheet), &error)) {
            if (error.empty())
                std::abort();
            continue;
        }
        std::uint32_t last = 0;
        std::size_t bytes = 0;
        while (const workbook::Row *row = book.next()) {
            if (row->number <= last || row->number > book.rowsTotal() || row->cells.empty()
                || row->cells.size() > workbook::xlsframes::kMaxXlsColumns
                || row->cells.back().kind == workbook::CellKind::Empty)
                std::abort();
            last = row->number;
            for (const workbook::Cell &cell : row->cells) {
                for (const char c : cell.text)
                    bytes += static_cast<unsigned char>(c);
            }
        }
        if (book.failed() && book.error().empty())
            std::abort();
        g_sink = g_sink + bytes; // keeps the loop over the text from being optimised away
    }
    return 0;
}
