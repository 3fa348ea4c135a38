/*
 * Writes the checked workbook through libxlsxwriter into a randomly named file beside the target,
 * then renames it over the target in commit(). open() resets state, creates the sheet and summary
 * tabs, and builds ten cell formats (five number styles, plain and filled). writeRow() streams
 * rows in increasing order, since constant-memory mode cannot revisit one, and records the header
 * row plus column widths measured from it and the rows below. writeSummary() and commit() finish
 * the file. Any failure goes through fail(), which frees the workbook and deletes the temporary
 * file, so later calls return false.
 */
#include "workbook/workbookwriter.h"

#include "platform/files.h"
#include "platform/narrowpath.h"
#include "text/utf8.h"
#include "workbook/identityshape.h"
#include "workbook/sharedstrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace workbook {

namespace {

// The most characters a spreadsheet cell holds. Longer text fails the row instead of being cut.
constexpr std::size_t kMaxCellCharacters = 32767;
// Widths in characters of the default font's digits. The General format
// shows a number in 11 characters at most; the filter's button takes about
// two of a header cell; a little room keeps a text off the next column.
constexpr std::size_t kGeneralNumberWidth = 11;
constexpr double kFilterButtonWidth = 2;
constexpr double kWidthMargin = 1;
// A column of long notes stays on the screen; its cells still show whole
// when the row is opened.
constexpr double kMaxWidth = 50;
// Rows below the header the widths are taken from.
constexpr std::uint32_t kMeasuredRows = 100;

// Whether a character takes two columns' worth of room: East Asian wide and
// full-width characters (CJK, kana, hangul, full-width forms).
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The room a text takes, in characters: its longest line, wide characters
// counted twice. text is valid UTF-8.
double textWidth(std::string_view text)
{
    // Decodes UTF-8 by hand. A lead byte with no positive length is taken as a one-byte character.
    // For example, "ab\n漢字" has lines of width 2 and 4, so the result is 4.
    std::size_t widest = 0;
    std::size_t line = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = text::utf8Length(lead);
        const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 1;
        // Masks the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. Each
        // continuation byte then adds its low 6 bits.
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else {
            line += isWide(c) ? 2 : 1;
        }
    }
    return static_cast<double>(std::max(widest, line));
}

// A new, empty file beside target for libxlsxwriter to write into, made
// with the permissions a new file gets, as the target itself would be.
// Empty with *error when the directory is not writable.
QString reserveTemporary(const QFileInfo &target, QString *error)
{
    // The name is "." plus the target's file name plus 8 hex digits from a random 32-bit value, in
    // the target's directory. A name already taken costs one attempt; any other failure ends at
    // once with *error as createNewFile left it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            target.absoluteDir().filePath(QStringLiteral(".%1.%2")
                                              .arg(target.fileName())
                                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        switch (platform::createNewFile(name, error)) {
        case platform::NewFile::Created:
            return name;
        case platform::NewFile::Exists:
            continue;
        case platform::NewFile::Failed:
            return {};
        }
    }
    *error = QStringLiteral("cannot make a temporary file");
    return {};
}

} // namespace

WorkbookWriter::WorkbookWriter() = default;

// Discards anything not committed, so an abandoned writer leaves no temporary file.
WorkbookWriter::~WorkbookWriter() { discard(); }

// Every failure path goes through here. Because discard() nulls m_workbook, later writeRow,
// writeSummary or commit calls return false.
bool WorkbookWriter::fail(const QString &message)
{
    m_error = message;
    discard();
    return false;
}

bool WorkbookWriter::open(const QString &target, std::string_view sheetName, int inputColumns)
{
    // Drops any earlier workbook and its temporary file before resetting the counters for a new
    // one.
    discard();
    m_error.clear();
    m_target = target;
    m_rows = 0;
    m_nextRow = 0;
    m_columns = 0;
    m_headerRow = -1;
    m_rowsMeasured = 0;
    m_widths.clear();
    m_reserved.clear();
    m_inputColumns = inputColumns;
    const QFileInfo info(target);
    QString why;
    m_temporary = reserveTemporary(info, &why);
    if (m_temporary.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(target, why));

    // The sheet's temporary data goes where the system keeps big scratch
    // files (platform/files.h).
    const std::string directory = platform::scratchDirectoryBeside(info.absolutePath());
    lxw_workbook_options options = {};
    // Constant-memory mode flushes each row as the next begins. This is why writeRow refuses a row
    // number below m_nextRow.
    options.constant_memory = LXW_TRUE;
    // An empty scratch directory leaves tmpdir null, so libxlsxwriter picks its own.
    options.tmpdir = directory.empty() ? nullptr : const_cast<char *>(directory.c_str());
    // libxlsxwriter's mingw build opens the file with fopen(): on Windows the
    // name in the ANSI code page, or the short name of the file reserved above.
    std::string temporary;
    std::string narrowWhy;
    if (!platform::narrowPathForLegacyLibrary(platform::nativePath(m_temporary), &temporary, &narrowWhy))
        return fail(QStringLiteral("%1: %2").arg(target, QString::fromStdString(narrowWhy)));
    m_workbook = workbook_new_opt(temporary.c_str(), &options);
    if (!m_workbook)
        return fail(QStringLiteral("%1: cannot start the workbook").arg(target));

    // A tab name: at most 31 characters, none of []:*?/\, not the summary's.
    std::string name;
    std::size_t characters = 0;
    // Repaired first, so the workbook stays well-formed XML.
    std::string valid;
    text::appendValidUtf8(valid, sheetName);
    // The input is valid UTF-8 at this point, so the lead byte alone gives each character's
    // length. At most 31 characters are kept, and forbidden ASCII signs and control characters
    // become '_'.
    for (std::size_t i = 0; i < valid.size() && characters < 31;) {
        const auto b = static_cast<unsigned char>(valid[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const char c = valid[i];
        if (len == 1
            && (c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\'
                || static_cast<unsigned char>(c) < 0x20))
            name += '_';
        else
            name.append(valid, i, len);
        i += len;
        ++characters;
    }
    // Apostrophes are stripped from both ends, since a tab name may not begin or end with one. The
    // trimmed name can end up empty, which the next check handles.
    while (!name.empty() && name.front() == '\'')
        name.erase(0, 1);
    while (!name.empty() && name.back() == '\'')
        name.pop_back();
    if (name.empty() || name == kSummarySheetName)
        name = "核验结果";
    m_sheet = workbook_add_worksheet(m_workbook, name.c_str());
    // The summary tab is added second, so it always follows the checked sheet.
    m_summary = workbook_add_worksheet(m_workbook, std::string(kSummarySheetName).c_str());
    if (!m_sheet || !m_summary)
        return fail(QStringLiteral("%1: cannot start the workbook's sheets").arg(target));

    static const char *const kNumberFormats[StyleCount] = {nullptr, "@", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss",
                                                           "hh:mm:ss"};
    // m_formats[0] holds the unfilled styles and m_formats[1] the same five number formats with
    // the solid flagged fill. Style indexes follow kNumberFormats: Plain has none, Identity is
    // text "@", then date, date-time and time.
    for (int flagged = 0; flagged < 2; ++flagged) {
        for (int style = 0; style < StyleCount; ++style) {
            lxw_format *f = workbook_add_format(m_workbook);
            if (kNumberFormats[style])
                format_set_num_format(f, kNumberFormats[style]);
            if (flagged) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, kFlaggedFill);
            }
            m_formats[flagged][style] = f;
        }
    }
    return true;
}

lxw_format *WorkbookWriter::format(Style style, bool flagged) const
{
    // An unflagged Plain cell uses the library's default format (null), not its own format object.
    if (!flagged && style == Plain)
        return nullptr;
    return m_formats[flagged ? 1 : 0][style];
}

bool WorkbookWriter::writeCell(std::uint32_t row, std::uint32_t column, const Cell &cell, bool flagged, double *width)
{
    const auto c = static_cast<lxw_col_t>(column);
    // Text whose UTF-8 is invalid is repaired into m_scratch and recounted. Valid text is copied
    // as is. The width is measured on the repaired text, before escaping.
    const auto writeText = [&](std::string_view value, Style style) {
        std::size_t characters = 0;
        if (!text::countUtf8Characters(value, &characters)) {
            m_scratch.clear();
            text::appendValidUtf8(m_scratch, value);
            text::countUtf8Characters(m_scratch, &characters);
        } else {
            m_scratch.assign(value);
        }
        if (characters > kMaxCellCharacters)
            return fail(QStringLiteral("%1: row %2, column %3: a text of %4 characters, more than a cell holds (%5)")
                            .arg(m_target)
                            .arg(row + 1)
                            .arg(column + 1)
                            .arg(characters)
                            .arg(kMaxCellCharacters));
        *width = textWidth(m_scratch);
        m_escaped.clear();
        appendEscaped(m_escaped, m_scratch);
        // Text that escapes to nothing is written as a blank only on flagged rows, so the fill
        // shows there. Otherwise the cell is left out.
        const lxw_error rc = m_escaped.empty()
            ? (flagged ? worksheet_write_blank(m_sheet, row, c, format(style, flagged)) : LXW_NO_ERROR)
            : worksheet_write_string(m_sheet, row, c, m_escaped.c_str(), format(style, flagged));
        if (rc != LXW_NO_ERROR)
            return fail(
                QStringLiteral("%1: row %2: %3").arg(m_target).arg(row + 1).arg(QString::fromUtf8(lxw_strerror(rc))));
        return true;
    };

    *width = 0;
    lxw_error rc = LXW_NO_ERROR;
    switch (cell.kind) {
    // An empty cell on an unflagged row writes nothing at all.
    case CellKind::Empty:
        if (flagged)
            rc = worksheet_write_blank(m_sheet, row, c, format(Plain, true));
        break;
    case CellKind::Text:
    case CellKind::Error:
        return writeText(cell.text, identityLikeText(cell.text) ? Identity : Plain);
    case CellKind::Number:
        // A number shaped like an identity number is written as its surviving digits in the text
        // format, so the spreadsheet shows it as text and does not reformat it as a number.
        if (identityLikeNumber(cell.number))
            return writeText(survivingDigits(cell.number), Identity);
        // A non-finite number is not written as a number; it goes out as the text it was read
        // with.
        if (!std::isfinite(cell.number))
            return writeText(cell.text, Plain);
        // Its width is the read text's length, capped at the 11 characters General shows.
        rc = worksheet_write_number(m_sheet, row, c, cell.number, format(Plain, flagged));
        *width = static_cast<double>(std::min(cell.text.size(), kGeneralNumberWidth));
        break;
    case CellKind::Date: {
        const double whole = std::floor(cell.number);
        // This is a serial day number. Below 1 it is a time only, a whole number is a date, and
        // anything else is a date and time. For example, 0.25 gives Time (8 characters wide) and
        // 45000.5 gives DateTime (19). The widths match the lengths of the format strings.
        const Style style = cell.number < 1 ? Time : cell.number == whole ? Date : DateTime;
        rc = worksheet_write_number(m_sheet, row, c, cell.number, format(style, flagged));
        *width = style == Time ? 8 : style == Date ? 10 : 19;
        break;
    }
    case CellKind::Boolean:
        // 5 is the width of "FALSE".
        rc = worksheet_write_boolean(m_sheet, row, c, cell.number != 0, format(Plain, flagged));
        *width = 5;
        break;
    }
    if (rc != LXW_NO_ERROR)
        return fail(
            QStringLiteral("%1: row %2: %3").arg(m_target).arg(row + 1).arg(QString::fromUtf8(lxw_strerror(rc))));
    return true;
}

// Writes the three spans at their columns. It updates m_nextRow and, after the header, the
// measured widths. Any failure has already discarded the workbook.
bool WorkbookWriter::writeRow(std::uint32_t row, const RowCells &cells, RowKind kind)
{
    if (!m_workbook)
        return false;
    if (row >= LXW_ROW_MAX)
        return fail(QStringLiteral("%1: more rows than a sheet holds (%2)").arg(m_target).arg(LXW_ROW_MAX));
    // The sheet is written as it goes: a row cannot come back.
    if (row < m_nextRow)
        return fail(QStringLiteral("%1: row %2 given after row %3").arg(m_target).arg(row + 1).arg(m_nextRow));
    // With inputColumns -1 from open(), the first row written fixes where the appended columns
    // start for every later row.
    if (m_inputColumns < 0)
        m_inputColumns = static_cast<int>(cells.input.size());
    const auto appendAt = static_cast<std::size_t>(m_inputColumns);
    // For example, with inputColumns 5, 3 input cells, 2 appended and 1 surplus: appended go to
    // columns 5 and 6, surplusAt is max(3, 7) = 7, and width is 8.
    const std::size_t surplusAt = std::max(cells.input.size(), appendAt + cells.appended.size());
    const std::size_t width = cells.surplus.empty() ? surplusAt : surplusAt + cells.surplus.size();
    if (width > LXW_COL_MAX)
        return fail(QStringLiteral("%1: row %2 has more columns than a sheet holds (%3)")
                        .arg(m_target)
                        .arg(row + 1)
                        .arg(LXW_COL_MAX));
    const bool flagged = kind == RowKind::Flagged;
    // The row-level format fills the whole row, including columns no cell was written to.
    if (flagged)
        worksheet_set_row(m_sheet, row, LXW_DEF_ROW_HEIGHT, format(Plain, true));
    // Freezes everything above the header row's bottom edge, and remembers the header for the
    // autofilter and as the point where width measuring starts.
    if (kind == RowKind::Header) {
        worksheet_freeze_panes(m_sheet, row + 1, 0);
        m_headerRow = row;
    }
    // The widths follow the header and the first rows below it (the rows
    // above it are titles, as wide as they like).
    const bool measure = m_headerRow >= 0 && (kind == RowKind::Header || m_rowsMeasured < kMeasuredRows);
    if (measure && m_widths.size() < width)
        m_widths.resize(width, 0);
    // Stops at the first cell that fails. That failure has already freed the workbook, so the row
    // counters are left as they were.
    const auto put = [&](std::span<const Cell> span, std::size_t first) {
        for (std::size_t i = 0; i < span.size(); ++i) {
            double shown = 0;
            if (!writeCell(row, static_cast<std::uint32_t>(first + i), span[i], flagged, &shown))
                return false;
            if (measure)
                m_widths[first + i] =
                    std::max(m_widths[first + i], shown + (kind == RowKind::Header ? kFilterButtonWidth : 0));
        }
        return true;
    };
    if (!put(cells.input, 0) || !put(cells.appended, appendAt) || !put(cells.surplus, surplusAt))
        return false;
    if (measure && kind != RowKind::Header)
        ++m_rowsMeasured;
    m_columns = std::max<std::uint32_t>(m_columns, static_cast<std::uint32_t>(width));
    m_nextRow = row + 1;
    ++m_rows;
    return true;
}

// Places the row at m_nextRow, directly after the previous one. The first row written through any
// overload, which is when m_rows is 0, is always the header, whatever flagged says.
bool WorkbookWriter::writeRow(std::span<const Cell> cells, std::span<const std::string_view> appended, bool flagged)
{
    if (!m_workbook)
        return false;
    if (m_inputColumns < 0)
        m_inputColumns = static_cast<int>(cells.size());
    // An empty text becomes an Empty cell, so it is blank, or only filled when the row is flagged.
    m_appended.clear();
    for (const std::string_view text : appended) {
        Cell &cell = m_appended.emplace_back();
        cell.kind = text.empty() ? CellKind::Empty : CellKind::Text;
        cell.text = text;
    }
    // Cells past inputColumns become the surplus span and land after the appended columns.
    const std::size_t inputCount = std::min(cells.size(), static_cast<std::size_t>(m_inputColumns));
    const RowKind kind = m_rows == 0 ? RowKind::Header : flagged ? RowKind::Flagged : RowKind::Plain;
    return writeRow(m_nextRow, {cells.first(inputCount), m_appended, cells.subspan(inputCount)}, kind);
}

void WorkbookWriter::reserveWidth(std::uint32_t column, std::size_t characters)
{
    // Columns past the sheet's limit are ignored. Reservations only ever raise a column's width.
    if (column >= LXW_COL_MAX)
        return;
    if (m_reserved.size() <= column)
        m_reserved.resize(column + 1, 0);
    m_reserved[column] = std::max(m_reserved[column], static_cast<double>(characters));
}

// Called from commit() before the workbook is closed.
void WorkbookWriter::setWidths()
{
    const std::size_t columns = std::max(m_widths.size(), m_reserved.size());
    for (std::size_t i = 0; i < columns; ++i) {
        // A column's width is the larger of its measured and reserved widths. One character of
        // margin is added and the result is capped at kMaxWidth. For example, 18 becomes 19 and 80
        // becomes 50. Columns no wider than the default are left at the default.
        const double shown = std::max(i < m_widths.size() ? m_widths[i] : 0, i < m_reserved.size() ? m_reserved[i] : 0);
        const double width = std::min(shown + kWidthMargin, kMaxWidth);
        if (width > LXW_DEF_COL_WIDTH)
            worksheet_set_column(m_sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), width, nullptr);
    }
}

bool WorkbookWriter::writeSummary(std::span<const SummaryCount> counts)
{
    if (!m_workbook)
        return false;
    // Column A of the summary is widened to 24 so the labels show.
    worksheet_set_column(m_summary, 0, 0, 24, nullptr);
    lxw_row_t row = 0;
    for (const SummaryCount &c : counts) {
        m_scratch.clear();
        text::appendValidUtf8(m_scratch, c.label);
        m_escaped.clear();
        appendEscaped(m_escaped, m_scratch);
        // Each label is repaired and escaped like cell text. The number goes in column B only when
        // counted is true.
        if (worksheet_write_string(m_summary, row, 0, m_escaped.c_str(), nullptr) != LXW_NO_ERROR
            || (c.counted
                && worksheet_write_number(m_summary, row, 1, static_cast<double>(c.count), nullptr) != LXW_NO_ERROR))
            return fail(QStringLiteral("%1: cannot write the summary").arg(m_target));
        ++row;
    }
    return true;
}

bool WorkbookWriter::commit()
{
    if (!m_workbook)
        return false;
    // The filter spans from the header to the last row written, across the widest row. Without a
    // header, or with no columns written, no filter is set.
    if (m_headerRow >= 0 && m_columns > 0)
        worksheet_autofilter(m_sheet, static_cast<lxw_row_t>(m_headerRow), 0, m_nextRow - 1,
                             static_cast<lxw_col_t>(m_columns - 1));
    setWidths();
    // workbook_close writes the file and frees the workbook even when it fails. Setting m_workbook
    // to null keeps discard() from freeing it a second time.
    const lxw_error rc = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (rc != LXW_NO_ERROR)
        return fail(QStringLiteral("%1: %2").arg(m_target, QString::fromUtf8(lxw_strerror(rc))));
    // A result written over an older one keeps the older one's permissions.
    if (QFileInfo::exists(m_target))
        QFile::setPermissions(m_temporary, QFile::permissions(m_target));
    QString why;
    // Replaces the target in one step from the same directory. Clearing m_temporary afterwards
    // keeps discard() and the destructor from deleting the file now at the target.
    if (!platform::replaceFile(m_temporary, m_target, &why))
        return fail(QStringLiteral("%1: %2").arg(m_target, why));
    m_temporary.clear();
    return true;
}

void WorkbookWriter::discard()
{
    // lxw_workbook_free releases a workbook that was never closed, without writing it.
    if (m_workbook) {
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
    }
    m_sheet = nullptr;
    m_summary = nullptr;
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}

} // namespace workbook
