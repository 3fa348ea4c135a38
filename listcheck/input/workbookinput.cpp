#include "listcheck/input/workbookinput.h"

#include "listcheck/input/csvfields.h"
#include "workbook/identityshape.h"
#include "workbook/workbookreader.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace listcheck {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

WorkbookInput::WorkbookInput(workbook::WorkbookReader &reader, TypedRows *typedRows)
    : m_reader(reader), m_typedRows(typedRows)
{
    open(QIODevice::ReadOnly);
}

void WorkbookInput::appendCellText(std::string &out, const workbook::Cell &cell)
{
    using workbook::CellKind;
    if (cell.kind != CellKind::Number) {
        if (cell.kind != CellKind::Empty)
            out.append(cell.text);
        return;
    }
    const double v = cell.number;
    if (workbook::identityLikeNumber(v) && v >= 1e17) {
        // The 15 digits the spreadsheet kept, in the form it writes them
        // (all 15, so the notes can say exactly how many were lost).
        const std::string digits = workbook::survivingDigits(v);
        out += digits[0];
        out += '.';
        out.append(digits, 1, 14);
        out.append("E+17");
        return;
    }
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%.0f", v);
        out.append(digits, static_cast<std::size_t>(std::max(n, 0)));
        return;
    }
    out.append(cell.text);
}

bool WorkbookInput::renderNext()
{
    const workbook::Row *row = m_done ? nullptr : m_reader.next();
    if (!row) {
        m_done = true;
        if (m_reader.failed())
            setErrorString(m_reader.errorString());
        return false;
    }
    const qint64 offset = static_cast<qint64>(row->number) - m_line;
    if (m_rowOffsets.empty() || m_rowOffsets.back().second != offset)
        m_rowOffsets.emplace_back(m_line, offset);

    m_pending.clear();
    m_pendingAt = 0;
    // Each record as wide as its row's last cell that shows something: the
    // engine pads a narrower row to the header's width, and a row wider than
    // the header is reported on its own, so one wide row does not make the
    // rows after it wide.
    std::size_t filled = 0; // m_pending's length after that cell
    for (std::size_t i = 0; i < row->cells.size(); ++i) {
        if (i > 0)
            m_pending += kDelimiter;
        m_field.clear();
        appendCellText(m_field, row->cells[i]);
        if (!m_field.empty()) {
            appendField(m_pending, m_field, kDelimiter);
            filled = m_pending.size();
        }
    }
    m_pending.resize(filled);
    // A cell's own line breaks are inside its quoted field, but they still
    // move the lines on.
    m_line += 1 + std::count(m_pending.begin(), m_pending.end(), '\n');
    m_pending.append(kLineEnd);
    if (m_typedRows)
        m_typedRows->emplace_back(*row);
    return true;
}

qint64 WorkbookInput::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        if (m_pendingAt == m_pending.size() && !renderNext())
            break;
        const std::size_t n = std::min(m_pending.size() - m_pendingAt, static_cast<std::size_t>(maxSize - done));
        std::memcpy(data + done, m_pending.data() + m_pendingAt, n);
        m_pendingAt += n;
        done += static_cast<qint64>(n);
    }
    if (done == 0 && m_reader.failed())
        return -1;
    return done;
}

qint64 WorkbookInput::sheetRow(qint64 line) const
{
    if (line <= 0)
        return 0;
    const auto after = std::upper_bound(m_rowOffsets.begin(), m_rowOffsets.end(), line,
                                        [](qint64 l, const std::pair<qint64, qint64> &p) { return l < p.first; });
    if (after == m_rowOffsets.begin())
        return line;
    return line + std::prev(after)->second;
}

} // namespace listcheck
