#include "listcheck/workbook/xlssheetreader.h"

#include "listcheck/workbook/serialdate.h"
#include "listcheck/workbook/ziparchive.h"

#include <freexl.h>

#include <cstdio>

namespace workbook {

std::string freexlMessage(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "not enough memory to read it";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return "a damaged OLE compound file (bad header)";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return "a damaged or truncated OLE compound file";
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return "a damaged OLE compound file (bad allocation table)";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "an OLE compound file without a workbook stream";
    case FREEXL_CRAFTED_FILE:
        return "a damaged workbook (its records contradict each other)";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_ILLEGAL_RK_VALUE:
    case FREEXL_ILLEGAL_CELL_ROW_COL:
        return "a damaged workbook (bad records)";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return "a workbook in a character set that cannot be read";
    default:
        return "a damaged workbook (freexl error " + std::to_string(code) + ")";
    }
}

XlsWorkbook::~XlsWorkbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsWorkbook::open(const std::string &path, const ReadLimits &limits, std::string *error)
{
    m_limits = limits;
    const int rc = freexl_open(path.c_str(), &m_handle);
    if (rc != FREEXL_OK) {
        *error = freexlMessage(rc);
        return false;
    }
    unsigned int password = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        *error = "a password-protected workbook: save it without a password first";
        return false;
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            name = "";
        m_names.emplace_back(name);
    }
    if (m_names.empty()) {
        *error = "a workbook without sheets";
        return false;
    }
    return true;
}

bool XlsWorkbook::selectSheet(std::uint32_t index, std::string *error)
{
    int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rc != FREEXL_OK) {
        *error = "sheet \"" + m_names[index] + "\": " + freexlMessage(rc);
        return false;
    }
    m_rows = rows;
    m_columns = columns;
    m_row = 0;
    m_sheet = index;
    m_sheetCells = 0;
    m_sheetText = 0;
    m_error.clear();
    return true;
}

const Row *XlsWorkbook::next()
{
    while (m_row < m_rows) {
        const std::uint32_t row = m_row++;
        m_current.number = row + 1;
        m_current.cells.clear();
        m_storage.clear();
        m_local.clear();
        for (unsigned short column = 0; column < m_columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, row, column, &value) != FREEXL_OK)
                continue;
            Cell cell;
            const auto offset = static_cast<std::uint32_t>(m_storage.size());
            switch (value.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE: {
                cell.kind = CellKind::Number;
                cell.number = value.type == FREEXL_CELL_INT ? value.value.int_value : value.value.double_value;
                // As a spreadsheet shows it in the General format: 15
                // significant digits ("1.10101199003071E+17").
                char text[32];
                const int n = std::snprintf(text, sizeof text, "%.15G", cell.number);
                m_storage.append(text, static_cast<std::size_t>(n));
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (value.value.text_value && *value.value.text_value) {
                    cell.kind = CellKind::Text;
                    m_storage.append(value.value.text_value);
                }
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                double serial = 0;
                char text[20];
                std::size_t n = 0;
                if (value.value.text_value && serialFromText(value.value.text_value, &serial)
                    && (n = serialDateText(serial, text)) > 0) {
                    cell.kind = CellKind::Date;
                    cell.number = serial;
                    m_storage.append(text, n);
                } else if (value.value.text_value && *value.value.text_value) {
                    cell.kind = CellKind::Text;
                    m_storage.append(value.value.text_value);
                }
                break;
            }
            default:
                break;
            }
            if (cell.kind == CellKind::Empty)
                continue;
            m_current.cells.resize(column + 1u);
            m_current.cells[column] = cell;
            m_local.emplace_back(column, offset);
        }
        if (m_current.cells.empty())
            continue;
        // freexl holds the sheet already; the limits keep what is handed on
        // (a shared string given in every cell) as bounded as for .xlsx.
        const std::string where = "sheet \"" + m_names[m_sheet] + "\", row " + std::to_string(row + 1) + ": ";
        m_sheetCells += m_current.cells.size();
        m_sheetText += m_storage.size();
        if (m_storage.size() > m_limits.maxRowBytes)
            m_error = where + "holds more than " + byteCountText(m_limits.maxRowBytes) + " of text";
        else if (m_sheetText > m_limits.maxSheetTextBytes)
            m_error = where + "the sheet holds more than " + byteCountText(m_limits.maxSheetTextBytes) + " of text";
        else if (m_sheetCells > m_limits.maxSheetCells)
            m_error = where + "the sheet holds more than " + std::to_string(m_limits.maxSheetCells) + " cells";
        if (!m_error.empty()) {
            m_row = m_rows;
            return nullptr;
        }
        for (std::size_t i = 0; i < m_local.size(); ++i) {
            const std::uint32_t begin = m_local[i].second;
            const std::uint32_t end =
                i + 1 < m_local.size() ? m_local[i + 1].second : static_cast<std::uint32_t>(m_storage.size());
            m_current.cells[m_local[i].first].text = std::string_view(m_storage.data() + begin, end - begin);
        }
        return &m_current;
    }
    return nullptr;
}

} // namespace workbook
