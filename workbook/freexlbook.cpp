#include "workbook/freexlbook.h"

#include "workbook/serialdate.h"

#include "platform/narrowpath.h"

#include <freexl.h>

#include <cstdio>

namespace workbook {

namespace {

// freexl's error code as words.
std::string freexlMessage(int code)
{
    // Codes are grouped by what a user can make of them: container header, container reads,
    // allocation tables, BIFF records, character set. Any other code keeps its number in the
    // message.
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

} // namespace

// freexl_open_info is asked only for its return code. Container-level codes mean Damaged and a
// missing workbook stream means NoWorkbook.
xlsframes::OleVerdict identifyOle(const char *path)
{
    std::string narrow;
    std::string why;
    // A file freexl cannot be given is not judged here: the reader's own
    // start says why.
    if (!platform::narrowPathForLegacyLibrary(path, &narrow, &why))
        return xlsframes::OleVerdict::Workbook;
    // The handle is closed whenever it was set, whatever rc is, since only the code is wanted
    // here.
    const void *handle = nullptr;
    const int rc = freexl_open_info(narrow.c_str(), &handle);
    if (handle)
        freexl_close(handle);
    switch (rc) {
    case FREEXL_OK:
        return xlsframes::OleVerdict::Workbook;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return xlsframes::OleVerdict::NoWorkbook;
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return xlsframes::OleVerdict::Damaged;
    default:
        // The container is sound and holds a workbook stream that freexl
        // cannot read: the reader reports why.
        return xlsframes::OleVerdict::Workbook;
    }
}

// Closes only a handle that freexl set; a book that was never opened holds null.
FreexlBook::~FreexlBook()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool FreexlBook::open(const char *path, std::string *error)
{
    std::string narrow;
    if (!platform::narrowPathForLegacyLibrary(path, &narrow, error))
        return false;
    const int rc = freexl_open(narrow.c_str(), &m_handle);
    if (rc != FREEXL_OK) {
        *error = freexlMessage(rc);
        return false;
    }
    unsigned int password = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        *error = "a password-protected workbook: save it without a password first";
        return false;
    }
    // A failed count query reads as zero sheets, which ends in the no-sheets error below.
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    // The index stops at 0xFFFF because freexl takes it as an unsigned short. A sheet whose name
    // cannot be read gets an empty name, so positions in m_names stay those of freexl's sheets.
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

// Expects index below sheetNames().size(), since the error message reads m_names[index].
bool FreexlBook::selectSheet(std::uint32_t index, std::string *error)
{
    int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Dimensions are asked for only after the selection succeeded; either failure reports freexl's
    // code under the sheet's name.
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rc != FREEXL_OK) {
        *error = "sheet \"" + m_names[index] + "\": " + freexlMessage(rc);
        return false;
    }
    // m_row restarts at 0, so next() walks the newly selected sheet from its top.
    m_rows = rows;
    m_columns = columns;
    m_row = 0;
    return true;
}

// Rows without a value are passed over. freexl's row 0 is row number 1. m_current, m_storage and
// m_local are reused for every row, so the previous row's cells and text views are gone after each
// call.
const Row *FreexlBook::next()
{
    while (m_row < m_rows) {
        const std::uint32_t row = m_row++;
        m_current.number = row + 1;
        m_current.cells.clear();
        m_storage.clear();
        m_local.clear();
        for (unsigned short column = 0; column < m_columns; ++column) {
            FreeXL_CellValue value;
            // A cell freexl cannot read is left out of the row rather than failing it.
            if (freexl_get_cell_value(m_handle, row, column, &value) != FREEXL_OK)
                continue;
            Cell cell;
            // The offset is taken before appending, so each value's text starts where the previous
            // one's ended.
            const auto offset = static_cast<std::uint32_t>(m_storage.size());
            switch (value.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE: {
                cell.kind = CellKind::Number;
                cell.number = value.type == FREEXL_CELL_INT ? value.value.int_value : value.value.double_value;
                // As a spreadsheet shows it in the General format: 15
                // significant digits ("1.10101199003071E+17").
                char text[32];
                // snprintf returns the length it wrote. %G drops trailing zeros, so 3.0 gives "3"
                // and 0.25 gives "0.25".
                const int n = std::snprintf(text, sizeof text, "%.15G", cell.number);
                m_storage.append(text, static_cast<std::size_t>(n));
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                // Null or empty text leaves the cell Empty, so it is skipped below.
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
                // The date comes as text in text_value: it is turned into a serial number and
                // written again by serialDateText. If either step fails, the text is kept as a
                // Text cell; with no text, the cell stays Empty.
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
            // cells grows to column + 1, so the columns skipped before it are default, Empty
            // cells.
            m_current.cells.resize(column + 1u);
            m_current.cells[column] = cell;
            m_local.emplace_back(column, offset);
        }
        // A row with no kept cell is skipped and the loop goes on to the next row.
        if (m_current.cells.empty())
            continue;
        // Each text runs from its offset to the next entry's offset, and the last one to the end
        // of the storage. For example, offsets 0 and 3 in 7 bytes of storage give lengths 3 and 4.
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
