/*
 * Reads an XML Spreadsheet workbook as callbacks on the book itself, which tracks element depth: 1
 * is Workbook, 2 Worksheet, 3 Table, 4 Row, 5 Cell and 6 Data. open runs an Outline pass through
 * the whole file that lists each worksheet and whether it is hidden. selectSheet starts a Sheet
 * pass from the file's start, and next then drives the parser. The parser hands finished rows to
 * GridRows and suspends after each batch, and the pass stops once the selected worksheet closes.
 * Errors go through fail, which keeps the first message and stops the parser.
 */
#include "workbook/spreadsheetml.h"

#include "workbook/serialdate.h"
#include "workbook/xlsxsheetreader.h"
#include "workbook/ziparchive.h"

#include <charconv>
#include <cmath>

namespace workbook {

namespace {

// The parser pauses after this many rows or cells, so memory holds one batch.
constexpr std::size_t kBatchRows = 256;
constexpr std::size_t kBatchCells = 64 * 1024;

// Strips the four XML whitespace characters from both ends.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A 1-based place ("ss:Index") or a span ("ss:MergeAcross"): absent is
// fallback; false when it is not a number.
bool count(const char **attributes, std::string_view name, std::uint32_t fallback, std::uint32_t *value)
{
    const char *text = attribute(attributes, name);
    if (!text) {
        *value = fallback;
        return true;
    }
    const std::string_view s = trimmed(text);
    // from_chars rejects a sign, a value past the uint32 range and trailing text. " 12 " gives 12,
    // while "12a", "-1" and an empty value give false.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *value);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

// m_limits is declared before m_rows, so it is already set when m_rows is built from it.
SpreadsheetMlBook::SpreadsheetMlBook(const ReadLimits &limits) : m_limits(limits), m_rows(m_limits) {}

SpreadsheetMlBook::~SpreadsheetMlBook() = default;

bool SpreadsheetMlBook::startPass(Pass pass, std::string *error)
{
    // Each pass reads from the start with a new source and parser. m_sheets is left as is, so a
    // sheet pass can still name its sheet in messages.
    m_parser.reset();
    m_file = std::make_unique<FileSource>();
    if (!m_file->open(m_path, error))
        return false;
    // The handler bounds the nesting itself (its own depths tell the structure).
    m_parser = std::make_unique<XmlParser>(static_cast<XmlHandler &>(*this), 0);
    m_pass = pass;
    m_done = m_failed = false;
    m_error.clear();
    m_depth = 0;
    // The sheet pass finds its worksheet by counting Worksheet elements again from zero, in the
    // same order the outline pass listed them.
    m_worksheets = 0;
    m_inSheet = m_inTable = m_inOptionsVisible = m_inCell = m_inData = false;
    m_nextRow = 1;
    m_rows.reset();
    return true;
}

bool SpreadsheetMlBook::open(const std::string &path, std::string *error)
{
    m_path = path;
    if (!startPass(Pass::Outline, error))
        return false;
    std::string why;
    const XmlParser::Status status = m_parser->parse(*m_file, &why);
    // The outline pass never suspends, so one parse call reads the whole file. The handler's own
    // message, when there is one, is more precise than the parser's.
    if (m_failed || status == XmlParser::Status::Failed) {
        *error = m_failed ? m_error : why;
        return false;
    }
    if (m_sheets.empty()) {
        *error = "a workbook without sheets";
        return false;
    }
    return true;
}

bool SpreadsheetMlBook::selectSheet(std::uint32_t index, std::string *error)
{
    if (index >= m_sheets.size()) {
        *error = "no sheet number " + std::to_string(index + 1);
        return false;
    }
    // Any pass in progress is dropped, together with its queued rows.
    if (!startPass(Pass::Sheet, error))
        return false;
    m_sheet = index;
    return true;
}

const Row *SpreadsheetMlBook::next()
{
    if (m_pass != Pass::Sheet)
        return nullptr;
    // Parses until at least one row is queued. Suspended means a batch is full; Ok or Stopped
    // means the file or the selected worksheet has ended. Rows still queued after the end are
    // handed out on later calls.
    while (m_rows.queued() == 0 && !m_done && !m_failed) {
        std::string why;
        switch (m_parser->parse(*m_file, &why)) {
        case XmlParser::Status::Suspended:
            break;
        case XmlParser::Status::Ok:
        case XmlParser::Status::Stopped:
            m_done = true;
            break;
        case XmlParser::Status::Failed:
            m_failed = true;
            m_error = "sheet \"" + m_sheets[m_sheet].name + "\": " + why;
            break;
        }
    }
    // On failure, rows still queued are not returned.
    if (m_failed)
        return nullptr;
    return m_rows.take();
}

void SpreadsheetMlBook::fail(const std::string &message)
{
    // Only the first failure is kept; a later one raised before the parser halts leaves it alone.
    if (m_failed)
        return;
    m_failed = true;
    m_error = m_pass == Pass::Sheet ? "sheet \"" + m_sheets[m_sheet].name + "\", " + message : message;
    m_parser->stop();
}

void SpreadsheetMlBook::startElement(std::string_view name, const char **attributes)
{
    // m_depth is raised for every element, ignored ones included, so endElement can lower it in
    // step.
    if (++m_depth > m_limits.maxMarkupDepth) {
        fail("elements nested more than " + std::to_string(m_limits.maxMarkupDepth) + " deep");
        return;
    }
    if (m_depth == 1) {
        if (name != "Workbook")
            fail("an XML file whose root is <" + std::string(name) + ">, not an XML workbook");
        return;
    }
    if (m_depth == 2) {
        // Other children of Workbook, such as styles, are skipped and not counted as sheets.
        if (name != "Worksheet")
            return;
        if (m_pass == Pass::Outline) {
            if (m_sheets.size() >= m_limits.maxSheets) {
                fail("more than " + std::to_string(m_limits.maxSheets) + " sheets");
                return;
            }
            const char *sheetName = attribute(attributes, "Name");
            const char *visible = attribute(attributes, "Visible");
            const std::string_view state = visible ? std::string_view(visible) : std::string_view();
            m_sheets.push_back(
                BookSheet{sheetName ? sheetName : "", state == "SheetHidden" || state == "SheetVeryHidden", true});
            m_inSheet = true;
        } else {
            // Only the m_sheet-th Worksheet is read; the others are passed over.
            m_inSheet = m_worksheets == m_sheet;
        }
        ++m_worksheets;
        return;
    }
    if (!m_inSheet)
        return;
    if (m_pass == Pass::Outline) {
        // <WorksheetOptions><Visible>SheetHidden</Visible> (the options'
        // own namespace).
        if (m_depth == 4 && name == "Visible") {
            m_inOptionsVisible = true;
            m_text.clear();
        }
        return;
    }
    if (m_depth == 3 && name == "Table") {
        m_inTable = true;
    } else if (m_inTable && m_depth == 4 && name == "Row") {
        std::uint32_t index = 0;
        std::uint32_t span = 0;
        // Without ss:Index, a row takes m_nextRow, the row after the last one and its span.
        if (!count(attributes, "Index", m_nextRow, &index) || !count(attributes, "Span", 0, &span)) {
            fail("row " + std::to_string(m_nextRow) + ": an ss:Index or ss:Span that is not a number");
            return;
        }
        // Example: ss:Index 5 with ss:Span 2 stands for rows 5 to 7, so the next Row without
        // ss:Index becomes row 8. The span is capped at kMaxRows before it is added.
        std::string why;
        if (!m_rows.beginRow(index, &why)) {
            fail(why);
            return;
        }
        // ss:Span: this row stands for the next span rows too (Excel writes
        // it for empty rows that share a format).
        m_nextRow = index + 1 + std::min(span, kMaxRows);
    } else if (m_rows.inRow() && m_depth == 5 && name == "Cell") {
        startCell(attributes);
    } else if (m_inCell && m_depth == 6 && name == "Data") {
        const char *type = attribute(attributes, "Type");
        // A <Data> without ss:Type is taken as a string.
        m_type = type ? type : "String";
        m_inData = true;
        m_hasData = true;
        m_text.clear();
    }
}

void SpreadsheetMlBook::startCell(const char **attributes)
{
    std::uint32_t index = 0;
    if (!count(attributes, "Index", 0, &index) || !count(attributes, "MergeAcross", 0, &m_across)
        || !count(attributes, "MergeDown", 0, &m_down)) {
        fail("row " + std::to_string(m_rows.lastRow())
             + ": an ss:Index, ss:MergeAcross or ss:MergeDown that is not a number");
        return;
    }
    // count gives 0 both for an absent ss:Index and for a written 0, so presence is checked
    // separately; a written 0 names no column.
    if (attribute(attributes, "Index") && index == 0) {
        fail("row " + std::to_string(m_rows.lastRow()) + ": a cell at ss:Index 0");
        return;
    }
    // ss:Index is 1-based. Without it, the cell takes the column m_rows reports as next, after the
    // last cell placed.
    m_column = index > 0 ? index - 1 : m_rows.nextColumn();
    m_formula = attribute(attributes, "Formula") != nullptr;
    m_inCell = true;
    m_hasData = false;
    m_type.clear();
    m_text.clear();
}

void SpreadsheetMlBook::characters(const char *text, int length)
{
    // Text inside elements nested in <Data> is appended too, since m_inData stays set until <Data>
    // closes.
    if (!m_inData && !m_inOptionsVisible)
        return;
    if (m_text.size() + static_cast<std::size_t>(length) > m_limits.maxCellBytes) {
        fail("row " + std::to_string(m_rows.lastRow()) + ": cell " + columnName(m_column + 1)
             + std::to_string(m_rows.lastRow()) + ": the text is longer than " + byteCountText(m_limits.maxCellBytes));
        return;
    }
    m_text.append(text, static_cast<std::size_t>(length));
}

void SpreadsheetMlBook::endElement(std::string_view name)
{
    // depth is that of the element now closing.
    const std::uint32_t depth = m_depth--;
    if (depth == 2 && name == "Worksheet") {
        // Once the selected worksheet closes, the rest of the file holds other worksheets and is
        // not read.
        if (m_pass == Pass::Sheet && m_inSheet) {
            // The rest of the file holds other worksheets.
            m_inSheet = false;
            m_done = true;
            m_parser->stop();
        }
        m_inSheet = false;
        return;
    }
    if (!m_inSheet)
        return;
    if (m_pass == Pass::Outline) {
        if (depth == 4 && m_inOptionsVisible) {
            m_inOptionsVisible = false;
            const std::string_view state = trimmed(m_text);
            if (state == "SheetHidden" || state == "SheetVeryHidden")
                m_sheets.back().hidden = true;
        }
        return;
    }
    if (depth == 6 && m_inData) {
        m_inData = false;
    } else if (depth == 5 && m_inCell) {
        endCell();
    } else if (depth == 4 && m_rows.inRow()) {
        std::string why;
        if (!m_rows.endRow(&why)) {
            fail(why);
            return;
        }
        // Suspending only after a whole row keeps about one batch queued; next() resumes the
        // parser once those rows have been taken.
        if (m_rows.queued() >= kBatchRows || m_rows.queuedCells() >= kBatchCells)
            m_parser->suspend();
    } else if (depth == 3) {
        m_inTable = false;
    }
}

void SpreadsheetMlBook::endCell()
{
    m_inCell = false;
    CellKind kind = CellKind::Empty;
    double number = 0;
    std::string_view text = m_text;
    char dateText[20];
    const std::string where = "row " + std::to_string(m_rows.lastRow()) + ": cell " + columnName(m_column + 1)
        + std::to_string(m_rows.lastRow()) + ": ";
    // A cell without <Data> stays Empty but is still added, so its ss:MergeAcross, its
    // ss:MergeDown and its place in the row still count.
    if (m_hasData) {
        if (m_type == "Number") {
            text = trimmed(m_text);
            const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
            // Infinite or NaN results are refused, as is trailing text.
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(number)) {
                fail(where + "\"" + std::string(text.substr(0, 40)) + "\" is not a number");
                return;
            }
            kind = CellKind::Number;
        } else if (m_type == "DateTime") {
            std::size_t n = 0;
            // A date is parsed to a serial and written back as text. For example,
            // 2024-01-15T12:00:00.000 gives the text 2024-01-15 12:00:00 and a serial ending in
            // .5; dateText holds 19 bytes plus the terminator.
            if (!serialFromText(trimmed(m_text), &number) || (n = serialDateText(number, dateText)) == 0) {
                fail(where + "\"" + std::string(trimmed(m_text).substr(0, 40)) + "\" is not a date");
                return;
            }
            kind = CellKind::Date;
            text = std::string_view(dateText, n);
        } else if (m_type == "Boolean") {
            const std::string_view value = trimmed(m_text);
            if (value != "0" && value != "1") {
                fail(where + "\"" + std::string(value.substr(0, 40)) + "\" is not a boolean");
                return;
            }
            kind = CellKind::Boolean;
            number = value == "1" ? 1 : 0;
            // A boolean's value is 0 or 1, and its text is TRUE or FALSE.
            text = value == "1" ? "TRUE" : "FALSE";
        } else if (m_type == "Error") {
            text = trimmed(m_text);
            kind = text.empty() ? CellKind::Empty : CellKind::Error;
        } else {
            // String, and any type not named above, keeps its text untrimmed.
            kind = m_text.empty() ? CellKind::Empty : CellKind::Text;
        }
    }
    std::string why;
    // A formula flag is passed only for a cell that holds a value.
    if (!m_rows.addCell(m_column, m_across, m_down, kind, number, text, m_formula && kind != CellKind::Empty, &why))
        fail(why);
}

} // namespace workbook
