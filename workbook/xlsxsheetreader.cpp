/*
 * Reads the rows of one worksheet part of an .xlsx through XML callbacks. open sets up a part
 * reader and an XmlParser that calls startElement, endElement and characters on this reader. next
 * runs the parser until it suspends after a batch, then hands out the queued rows one per call.
 * The callbacks track sheetData, row, c, v, f, is, t and rPh; startCell and endCell turn each cell
 * into a Cell, and endRow checks the sheet's limits and queues the row. A row's own text is kept
 * in its Pending storage as offsets, which next binds into string views only after the row is
 * complete; fail keeps the first error and stops the parser.
 */
#include "workbook/xlsxsheetreader.h"

#include "workbook/readlimits.h"
#include "workbook/serialdate.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace workbook {

namespace {

// A batch: the parser pauses after this many rows, or cells (a row may
// claim up to 16,384 cells with one reference to XFD).
constexpr std::size_t kBatchRows = 256;
// A batch also ends at 65,536 cells, which bounds the work done between two suspensions.
constexpr std::size_t kBatchCells = 64 * 1024;

// Fixed texts for boolean cells, so these cells need no room in the row's storage.
constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";

// Strips the XML whitespace characters space, tab, newline and carriage return from both ends.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole string must be digits. "12a", "" and values past 4,294,967,295 all fail.
bool parseUnsigned(std::string_view s, std::uint32_t *value)
{
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "B12": column 2, row 12. False when it is no cell reference.
bool parseReference(const char *ref, std::uint32_t *column, std::uint32_t *row)
{
    // Letters are read as a 1-based base-26 number, ignoring case: "AB" is 1*26+2 = 28. A fourth
    // letter fails, and the rest must be the row's digits.
    std::uint32_t c = 0;
    const char *p = ref;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        if (p - ref == 3)
            return false;
        // OR-ing 0x20 lowercases an ASCII letter, so 'b' and 'B' both give 2.
        c = c * 26 + static_cast<std::uint32_t>((*p | 0x20) - 'a' + 1);
    }
    if (p == ref || c == 0)
        return false;
    std::uint32_t r = 0;
    if (!parseUnsigned(std::string_view(p), &r))
        return false;
    *column = c;
    *row = r;
    return true;
}

} // namespace

// The inverse of the letter decoding in parseReference: 28 gives d = 27 % 26 = 1, 'B', then column
// 1 gives 'A', so the name is "AB". Zero gives "".
std::string columnName(std::uint32_t column)
{
    std::string name;
    while (column > 0) {
        const std::uint32_t d = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + d));
        column = (column - 1) / 26;
    }
    return name;
}

XlsxSheetReader::XlsxSheetReader(const ZipArchive &archive, UnpackBudget &budget, const SharedStrings *sharedStrings,
                                 const CellFormats *formats, bool date1904, std::string sheetName)
    : m_archive(archive), m_budget(budget), m_shared(sharedStrings), m_formats(formats), m_date1904(date1904),
      m_sheetName(std::move(sheetName))
{}

XlsxSheetReader::~XlsxSheetReader() = default;

// The part reader is capped at maxUnpackedBytes and the parser at maxMarkupDepth. next needs both,
// so open must succeed first.
bool XlsxSheetReader::open(std::string_view part, std::string *error)
{
    m_partName = std::string(part);
    m_part = std::make_unique<ZipPartReader>(m_archive, m_budget, m_budget.limits.maxUnpackedBytes);
    if (!m_part->open(part, error))
        return false;
    m_parser = std::make_unique<XmlParser>(static_cast<XmlHandler &>(*this), m_budget.limits.maxMarkupDepth,
                                           kSpreadsheetMlNamespaces);
    return true;
}

const Row *XlsxSheetReader::next()
{
    // When every queued row has been taken, the queue is reset and parsing resumes; otherwise the
    // next queued row is handed out.
    if (m_taken == m_filled) {
        m_taken = m_filled = 0;
        m_batchCells = 0;
        if (m_done || m_failed)
            return nullptr;
        std::string why;
        // Suspended means endRow asked for a pause after a full batch, and Ok means the part
        // ended. Stopped comes from the end of sheetData or from fail.
        switch (m_parser->parse(*m_part, &why)) {
        case XmlParser::Status::Suspended:
            break;
        case XmlParser::Status::Ok:
            m_done = true;
            break;
        case XmlParser::Status::Stopped:
            m_done = true;
            // Stopped after the sheet's data, not by a fault: the rest of
            // the part is read too, for its checksum.
            if (!m_failed && !m_part->drain(&why)) {
                m_failed = true;
                m_error = "sheet \"" + m_sheetName + "\": " + why;
            }
            break;
        case XmlParser::Status::Failed:
            m_failed = true;
            m_error = "sheet \"" + m_sheetName + "\": " + why;
            break;
        }
        // No row was queued; every row may have lacked a value.
        if (m_taken == m_filled)
            return nullptr;
    }
    // Rows queued before a failure are still handed out; only once they run out does next return
    // null.
    Pending &p = m_queue[m_taken++];
    // Views are bound here because storage may reallocate while its row is being built, whereas
    // offsets stay valid.
    for (const LocalText &t : p.local)
        p.row.cells[t.column].text = std::string_view(p.storage.data() + t.offset, t.length);
    return &p.row;
}

// Only the first failure is kept; stopping the parser makes the running parse return Stopped with
// m_failed set.
void XlsxSheetReader::fail(const std::string &message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = "sheet \"" + m_sheetName + "\", " + message;
    m_parser->stop();
}

// Column 28 in row 3 gives "cell AB3".
std::string XlsxSheetReader::cellName() const { return "cell " + columnName(m_column) + std::to_string(m_rowNumber); }

void XlsxSheetReader::startElement(std::string_view name, const char **attributes)
{
    // A relationship may point a sheet at any part (the workbook part, the
    // shared strings, a chart sheet): only a worksheet holds its rows.
    if (!m_rootSeen) {
        // Only the first element is checked as the root.
        m_rootSeen = true;
        if (name != "worksheet") {
            fail("the part " + m_partName + " is no worksheet (its root is <" + std::string(name) + ">)");
            return;
        }
    }
    // Elements before sheetData are ignored; after it closes, parsing stops.
    if (!m_inSheetData) {
        if (name == "sheetData")
            m_inSheetData = true;
        return;
    }
    // Names are told apart by length first. A c opens a cell only inside a row and outside another
    // cell; v, f and t count only inside a cell, and t only inside is and outside any rPh, so
    // phonetic runs are skipped.
    switch (name.size()) {
    case 1:
        if (name[0] == 'c') {
            if (m_inRow && !m_inCell)
                startCell(attributes);
        } else if (m_inCell) {
            if (name[0] == 'v')
                m_capture = Capture::Value;
            else if (name[0] == 'f')
                m_formula = true;
            else if (name[0] == 't' && m_inInline && m_phonetic == 0)
                m_capture = Capture::Inline;
        }
        break;
    case 2:
        if (name == "is" && m_inCell)
            m_inInline = true;
        break;
    case 3:
        if (name == "row") {
            if (!m_inRow)
                startRow(attributes);
        } else if (name == "rPh" && m_inInline) {
            // A depth counter, so nested rPh elements close properly.
            ++m_phonetic;
        }
        break;
    default:
        break;
    }
}

void XlsxSheetReader::endElement(std::string_view name)
{
    if (!m_inSheetData)
        return;
    switch (name.size()) {
    case 1:
        if (name[0] == 'c') {
            if (m_inCell)
                endCell();
        } else if (name[0] == 'v' || name[0] == 't') {
            m_capture = Capture::None;
        }
        break;
    case 2:
        if (name == "is")
            m_inInline = false;
        break;
    case 3:
        if (name == "row") {
            if (m_inRow)
                endRow();
        } else if (name == "rPh" && m_phonetic > 0) {
            --m_phonetic;
        }
        break;
    default:
        if (name == "sheetData") {
            // The rest of the part (print settings, filters) holds no values.
            m_inSheetData = false;
            m_done = true;
            m_parser->stop();
        }
        break;
    }
}

// Value text gathers in m_value, capped at maxCellBytes. Inline text goes straight into the row's
// storage, capped from m_inlineStart on and, through appendLocal, by the row limit.
void XlsxSheetReader::characters(const char *text, int length)
{
    if (m_capture == Capture::None)
        return;
    const auto n = static_cast<std::size_t>(length);
    if (m_capture == Capture::Value) {
        if (m_value.size() + n > m_budget.limits.maxCellBytes) {
            fail(cellName() + ": the value is longer than " + byteCountText(m_budget.limits.maxCellBytes));
            return;
        }
        m_value.append(text, n);
        return;
    }
    Pending &p = m_queue[m_filled];
    if (p.storage.size() - m_inlineStart + n > m_budget.limits.maxCellBytes) {
        fail(cellName() + ": the text is longer than " + byteCountText(m_budget.limits.maxCellBytes));
        return;
    }
    appendLocal(text, n);
}

// Adds the row's own stored text, its shared-string bytes and the new bytes. With storage 900,
// shared 50, more 60 and a limit of 1,000, the sum is 1,010, so the row fails.
bool XlsxSheetReader::rowTextFits(std::size_t more)
{
    if (m_queue[m_filled].storage.size() + m_rowShared + more <= m_budget.limits.maxRowBytes)
        return true;
    fail("row " + std::to_string(m_rowNumber) + ": holds more than " + byteCountText(m_budget.limits.maxRowBytes)
         + " of text");
    return false;
}

void XlsxSheetReader::appendLocal(const char *text, std::size_t size)
{
    if (rowTextFits(size))
        m_queue[m_filled].storage.append(text, size);
}

void XlsxSheetReader::startRow(const char **attributes)
{
    // Without an r attribute the row follows the previous one.
    std::uint32_t number = m_rowNumber + 1;
    for (const char **a = attributes; *a; a += 2) {
        // Only an attribute named exactly "r" counts, and only the first one.
        if (a[0][0] == 'r' && a[0][1] == 0) {
            if (!parseUnsigned(a[1], &number) || number == 0) {
                fail("row " + std::to_string(m_rowNumber + 1) + ": \"" + a[1] + "\" is not a row number");
                return;
            }
            break;
        }
    }
    if (number > kMaxRows) {
        fail("row " + std::to_string(number) + ": past the last row a sheet has (" + std::to_string(kMaxRows) + ")");
        return;
    }
    // Rows must rise strictly, so a repeated or earlier row number fails.
    if (number <= m_rowNumber) {
        fail("row " + std::to_string(number) + ": out of order (it follows row " + std::to_string(m_rowNumber) + ")");
        return;
    }
    m_rowNumber = number;
    m_column = 0;
    m_rowShared = 0;
    m_inRow = true;
    m_rowHasValue = false;
    // The queue grows only when every slot is in use; the slot at m_filled is cleared for reuse.
    if (m_queue.size() == m_filled)
        m_queue.emplace_back();
    Pending &p = m_queue[m_filled];
    p.row.number = number;
    p.row.cells.clear();
    p.storage.clear();
    p.local.clear();
}

void XlsxSheetReader::endRow()
{
    m_inRow = false;
    // A row without a value is not queued, and its slot is reused by the next row.
    if (!m_rowHasValue || m_failed)
        return;
    // The count includes the empty cells padded before each value.
    const std::size_t cells = m_queue[m_filled].row.cells.size();
    m_sheetCells += cells;
    if (m_sheetCells > m_budget.limits.maxSheetCells) {
        fail("row " + std::to_string(m_rowNumber) + ": the sheet holds more than "
             + std::to_string(m_budget.limits.maxSheetCells) + " cells (counting the empty ones before each value)");
        return;
    }
    // Sheet text counts both stored text and shared-string bytes.
    m_sheetText += m_queue[m_filled].storage.size() + m_rowShared;
    if (m_sheetText > m_budget.limits.maxSheetTextBytes) {
        fail("row " + std::to_string(m_rowNumber) + ": the sheet holds more than "
             + byteCountText(m_budget.limits.maxSheetTextBytes) + " of text");
        return;
    }
    // Once the row is queued, reaching either batch bound pauses the parser so next can hand out
    // the rows.
    m_batchCells += cells;
    ++m_filled;
    if (m_filled >= kBatchRows || m_batchCells >= kBatchCells)
        m_parser->suspend();
}

void XlsxSheetReader::startCell(const char **attributes)
{
    // Without an r reference, the cell takes the column after the previous one.
    std::uint32_t column = m_column + 1;
    const char *ref = nullptr;
    const char *type = nullptr;
    m_style = 0;
    for (const char **a = attributes; *a; a += 2) {
        const char *n = a[0];
        // Only single-letter attribute names are looked at; an s that does not parse is not
        // reported.
        if (n[1] != 0)
            continue;
        if (n[0] == 'r')
            ref = a[1];
        else if (n[0] == 't')
            type = a[1];
        else if (n[0] == 's')
            parseUnsigned(a[1], &m_style);
    }
    if (ref) {
        std::uint32_t row = 0;
        if (!parseReference(ref, &column, &row)) {
            fail("row " + std::to_string(m_rowNumber) + ": \"" + ref + "\" is not a cell reference");
            return;
        }
        if (column > kMaxColumns || row > kMaxRows) {
            fail("row " + std::to_string(m_rowNumber) + ": cell " + ref + " is past the last cell a sheet has (XFD"
                 + std::to_string(kMaxRows) + ")");
            return;
        }
        // A reference must name the current row, so "B7" inside row 6 fails.
        if (row != m_rowNumber) {
            fail("row " + std::to_string(m_rowNumber) + ": cell " + ref + " stands in another row");
            return;
        }
    } else if (column > kMaxColumns) {
        fail("row " + std::to_string(m_rowNumber) + ": more cells than a sheet has columns ("
             + std::to_string(kMaxColumns) + ")");
        return;
    }
    // Columns must rise strictly within a row.
    if (column <= m_column) {
        fail("row " + std::to_string(m_rowNumber) + ": cell " + columnName(column) + std::to_string(m_rowNumber)
             + " out of order (it follows " + columnName(m_column) + std::to_string(m_rowNumber) + ")");
        return;
    }
    m_column = column;
    m_inCell = true;
    m_formula = false;
    m_inInline = false;
    m_phonetic = 0;
    m_capture = Capture::None;
    m_value.clear();
    // Marks where this cell's text starts in the row's storage, so it can be cut back to here.
    m_inlineStart = static_cast<std::uint32_t>(m_queue[m_filled].storage.size());
    m_type = Type::Number;
    if (type) {
        // Only the first letter decides, with the second telling "s" from "str"; an unknown type
        // counts as a number.
        switch (type[0]) {
        case 's': // "s", "str"
            m_type = type[1] == 0 ? Type::Shared : Type::FormulaText;
            break;
        case 'i': // "inlineStr"
            m_type = Type::Inline;
            break;
        case 'b':
            m_type = Type::Boolean;
            break;
        case 'e':
            m_type = Type::Error;
            break;
        case 'd':
            m_type = Type::IsoDate;
            break;
        default: // "n"
            m_type = Type::Number;
            break;
        }
    }
}

// Records the 0-based column, the offset and the length; the view stays empty until next binds it.
void XlsxSheetReader::setLocalText(Cell &cell, std::uint32_t offset)
{
    Pending &p = m_queue[m_filled];
    const auto length = static_cast<std::uint32_t>(p.storage.size() - offset);
    p.local.push_back({m_column - 1, offset, length});
    cell.text = {};
}

void XlsxSheetReader::endCell()
{
    m_inCell = false;
    m_capture = Capture::None;
    if (m_failed)
        return;
    Pending &p = m_queue[m_filled];
    // Text inside <is> counts only for an inline-string cell.
    if (m_type != Type::Inline)
        p.storage.resize(m_inlineStart);
    Cell cell;
    cell.formula = m_formula;
    // Shared and inline values are used untrimmed; every other type is trimmed.
    const std::string_view value =
        m_type == Type::Inline || m_type == Type::Shared ? std::string_view(m_value) : trimmed(m_value);
    bool local = false;
    std::uint32_t offset = static_cast<std::uint32_t>(p.storage.size());

    switch (m_type) {
    case Type::Inline:
        // The cell's inline text, from m_inlineStart on, goes through decodeEscapes in place;
        // empty text leaves the cell empty.
        decodeEscapes(p.storage, m_inlineStart);
        offset = m_inlineStart;
        if (p.storage.size() > offset) {
            cell.kind = CellKind::Text;
            local = true;
        }
        break;
    case Type::Shared: {
        if (value.empty())
            break;
        std::uint32_t index = 0;
        if (!parseUnsigned(trimmed(value), &index)) {
            fail(cellName() + ": \"" + std::string(value) + "\" is not a shared-string index");
            return;
        }
        // Without a table the size is 0, so every index fails.
        const std::uint32_t size = m_shared ? m_shared->size() : 0;
        if (index >= size) {
            fail(cellName() + ": shared string " + std::to_string(index) + " does not exist (the table holds "
                 + std::to_string(size) + ")");
            return;
        }
        // The text stays in the shared table and is not copied; its bytes count toward the row
        // through m_rowShared.
        cell.text = m_shared->at(index);
        if (!rowTextFits(cell.text.size()))
            return;
        m_rowShared += cell.text.size();
        if (!cell.text.empty())
            cell.kind = CellKind::Text;
        break;
    }
    case Type::FormulaText:
        if (!m_value.empty()) {
            appendLocal(m_value.data(), m_value.size());
            decodeEscapes(p.storage, offset);
            cell.kind = CellKind::Text;
            local = true;
        }
        break;
    case Type::Boolean:
        if (value.empty())
            break;
        // Only these four spellings are accepted.
        if (value == "1" || value == "true") {
            cell.kind = CellKind::Boolean;
            cell.number = 1;
            cell.text = kTrue;
        } else if (value == "0" || value == "false") {
            cell.kind = CellKind::Boolean;
            cell.text = kFalse;
        } else {
            fail(cellName() + ": \"" + std::string(value) + "\" is not a boolean");
            return;
        }
        break;
    case Type::Error:
        if (!value.empty()) {
            appendLocal(value.data(), value.size());
            cell.kind = CellKind::Error;
            local = true;
        }
        break;
    case Type::IsoDate: {
        if (value.empty())
            break;
        double serial = 0;
        char text[20];
        std::size_t n = 0;
        // serialDateText writes the date text into the 20-byte buffer and returns 0 when the
        // serial has no date text.
        if (!serialFromText(value, &serial) || (n = serialDateText(serial, text)) == 0) {
            fail(cellName() + ": \"" + std::string(value) + "\" is not a date");
            return;
        }
        appendLocal(text, n);
        cell.kind = CellKind::Date;
        cell.number = serial;
        local = true;
        break;
    }
    case Type::Number: {
        if (value.empty())
            break;
        double number = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), number);
        // from_chars also reads NaN and infinities, which no cell holds.
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(number)) {
            fail(cellName() + ": \"" + std::string(value) + "\" is not a number");
            return;
        }
        cell.number = number;
        // Under a date style, a 1904-based serial is shifted by kDays1904Offset. If no date text
        // results, the cell stays a number.
        if (m_formats && m_formats->isDate(m_style)) {
            const double serial = m_date1904 ? number + kDays1904Offset : number;
            char text[20];
            if (const std::size_t n = serialDateText(serial, text)) {
                appendLocal(text, n);
                cell.kind = CellKind::Date;
                cell.number = serial;
                local = true;
                break;
            }
        }
        // The number keeps its trimmed text as written.
        appendLocal(value.data(), value.size());
        cell.kind = CellKind::Number;
        local = true;
        break;
    }
    }
    // appendLocal may have failed through rowTextFits.
    if (m_failed)
        return;
    // An empty cell without a formula takes no slot and its bytes are cut back; an empty formula
    // cell still gets a slot.
    if (cell.kind == CellKind::Empty && !cell.formula) {
        p.storage.resize(offset);
        return;
    }
    // The cells are grown up to the column, and the gaps before it are default Cells.
    if (p.row.cells.size() < m_column)
        p.row.cells.resize(m_column);
    Cell &slot = p.row.cells[m_column - 1];
    slot = cell;
    if (local && cell.kind != CellKind::Empty)
        setLocalText(slot, offset);
    if (cell.kind != CellKind::Empty)
        m_rowHasValue = true;
}

} // namespace workbook
