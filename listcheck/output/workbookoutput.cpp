#include "listcheck/output/workbookoutput.h"

#include "identity/numbercore.h"
#include "listcheck/check/columns.h"
#include "listcheck/input/fieldscanner.h"
#include "listcheck/listcheck.h"
#include "listcheck/summarycounts.h"
#include "workbook/serialdate.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <span>
#include <system_error>
#include <utility>

namespace listcheck {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Blocks handed over and not yet written: enough to keep the writer busy,
// few enough that memory stays small.
constexpr std::size_t kBlocksInFlight = 4;

// The fields of one CSV record (without its line end), unquoted, into the
// first *count strings of fields (kept from record to record, so their
// buffers are reused). The records are the engine's own output, which has
// no stray quote but in a header row written as it came; its field is read
// with its doubled quotes made single, as it always has been.
void splitRecord(std::string_view record, char delimiter, std::vector<std::string> &fields, std::size_t *count)
{
    *count = CsvScanner(delimiter).split(record, fields, StrayText::Unescaped);
}

// 年龄 as a number and 出生日期 as a date (1900 serial), so that a
// spreadsheet sorts, filters and computes with them; a value that is not
// one (a date before 1900) stays text.
void typeAppended(std::span<workbook::Cell> appended)
{
    workbook::Cell &age = appended[columnIndex(Column::Age)];
    int years = 0;
    if (age.kind == workbook::CellKind::Text) {
        const char *const end = age.text.data() + age.text.size();
        const auto [at, ec] = std::from_chars(age.text.data(), end, years);
        if (ec == std::errc() && at == end) {
            age.kind = workbook::CellKind::Number;
            age.number = years;
        }
    }
    workbook::Cell &birth = appended[columnIndex(Column::BirthDate)];
    double serial = 0;
    if (birth.kind == workbook::CellKind::Text && workbook::serialFromText(birth.text, &serial) && serial >= 1) {
        birth.kind = workbook::CellKind::Date;
        birth.number = serial;
    }
}

} // namespace

WorkbookOutput::WorkbookOutput(QString target, QString sheetName, const Summary *summary, TypedRows *typedRows,
                               identity::Language language)
    : m_target(std::move(target)), m_sheetName(std::move(sheetName)), m_summary(summary), m_typedRows(typedRows),
      m_language(language)
{}

WorkbookOutput::~WorkbookOutput()
{
    stopWriter();
    m_writer.discard();
}

bool WorkbookOutput::fail(const QString &message)
{
    m_failure = {m_target, 0, message};
    stopWriter();
    m_writer.discard();
    return false;
}

bool WorkbookOutput::open(const ListLayout &layout)
{
    m_layout = layout;
    m_delimiter = layout.delimiter ? layout.delimiter : ',';
    m_columns = static_cast<std::size_t>(std::max(layout.columns, 1));
    const QByteArray sheet = m_sheetName.toUtf8();
    if (!m_writer.open(m_target, std::string_view(sheet.constData(), static_cast<std::size_t>(sheet.size())),
                       static_cast<int>(m_columns)))
        return fail(m_writer.errorString());
    // A whole 18-character number shows in the input's number column and in
    // 18位号码, whatever the first rows hold.
    constexpr auto kNumberWidth = static_cast<std::size_t>(identity::core::kLength);
    m_writer.reserveWidth(static_cast<std::uint32_t>(std::max(layout.column, 0)), kNumberWidth);
    m_writer.reserveWidth(static_cast<std::uint32_t>(m_columns + columnIndex(Column::Number18)), kNumberWidth);
    m_titlesDue = std::max(layout.titleRows, 0);
    m_headerDue = layout.header;
    m_headingsDue = !layout.header;
    m_nextRow = 0;
    m_shift = 0;
    m_thread = std::thread([this] { writeBlocks(); });
    return true;
}

bool WorkbookOutput::write(const char *data, std::size_t size)
{
    m_text.append(data, size);
    if (!m_started && m_text.size() >= kBom.size()) {
        if (std::string_view(m_text).starts_with(kBom))
            m_text.erase(0, kBom.size());
        m_started = true;
    }
    return !m_started || handOver(false);
}

bool WorkbookOutput::skip(std::size_t count)
{
    // The records written so far go first with their own typed rows. The
    // run leaves a row out only after the whole of the row before it, line
    // end included, so the text ends where a record does.
    if (m_started && !handOver(true))
        return false;
    if (m_typedRows) {
        for (std::size_t i = 0; i < count && !m_typedRows->empty(); ++i)
            m_typedRows->pop_front();
    } else {
        // A CSV record's row is its place in the list: the rows left out
        // stay empty, as a workbook's do.
        m_nextRow += static_cast<std::uint32_t>(count);
    }
    return true;
}

WorkbookOutput::Record WorkbookOutput::place(const workbook::OwnedRow *typed, std::int64_t *headingsRow)
{
    Record record;
    // A workbook's row goes to the sheet row it came from, a CSV record
    // after the last one.
    std::uint32_t row = typed && typed->row().number > 0 ? typed->row().number - 1 + m_shift : m_nextRow;
    row = std::max(row, m_nextRow);
    if (m_titlesDue > 0) {
        --m_titlesDue;
        record.kind = RecordKind::Title;
    } else if (m_headerDue) {
        m_headerDue = false;
        record.kind = RecordKind::Header;
    } else {
        if (m_headingsDue) {
            // The empty row above the first record takes the names of the
            // appended columns; without one, every record moves down.
            m_headingsDue = false;
            if (row == m_nextRow) {
                ++m_shift;
                ++row;
            }
            *headingsRow = row - 1;
        }
        bool attention = false;
        if (!m_attention.empty()) {
            attention = m_attention.front();
            m_attention.pop_front();
        }
        record.kind = attention ? RecordKind::Flagged : RecordKind::Data;
    }
    record.row = row;
    m_nextRow = row + 1;
    return record;
}

bool WorkbookOutput::handOver(bool all)
{
    // Where the last complete record ends, and how many there are: records
    // end where the engine's rows do, so a quote inside a field (12" screen)
    // does not run into the next row. A record not yet ended by a line end
    // (or by a CR that its LF may still follow) waits for more text.
    std::size_t end = 0;
    std::size_t records = 0;
    const CsvScanner scanner(m_delimiter);
    const char *const text = m_text.data();
    const char *const stop = text + m_text.size();
    for (const char *p = text; p < stop;) {
        const CsvRow row = scanner.readRow(p, stop, [](int, const CsvField &) {});
        if (row.end == stop || (*row.end == '\r' && row.next == stop))
            break;
        p = row.next;
        end = static_cast<std::size_t>(p - text);
        ++records;
    }
    if (all && end < m_text.size()) {
        end = m_text.size();
        ++records;
    }
    if (end == 0)
        return true;

    Block block;
    block.text.assign(m_text, 0, end);
    m_text.erase(0, end);
    if (m_typedRows) {
        const std::size_t n = std::min(records, m_typedRows->size());
        block.typed.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            block.typed.push_back(std::move(m_typedRows->front()));
            m_typedRows->pop_front();
        }
    }
    block.records.reserve(records);
    for (std::size_t i = 0; i < records; ++i)
        block.records.push_back(place(i < block.typed.size() ? &block.typed[i] : nullptr, &block.headingsRow));
    return push(std::move(block));
}

bool WorkbookOutput::push(Block &&block)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_blocks.size() < kBlocksInFlight || m_writerFailed; });
    if (m_writerFailed) {
        const QString error = m_writerError;
        lock.unlock();
        return fail(error);
    }
    m_blocks.push_back(std::move(block));
    m_changed.notify_all();
    return true;
}

void WorkbookOutput::writeBlocks()
{
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_blocks.empty() || m_last; });
            if (m_blocks.empty())
                return;
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_changed.notify_all();
        }
        std::size_t i = 0;
        bool ok = true;
        const CsvScanner scanner(m_delimiter);
        const char *const stop = block.text.data() + block.text.size();
        for (const char *p = block.text.data(); ok && p < stop && i < block.records.size(); ++i) {
            const Record where = block.records[i];
            if (block.headingsRow >= 0 && where.row > block.headingsRow) {
                ok = writeHeadings(static_cast<std::uint32_t>(block.headingsRow));
                block.headingsRow = -1;
                if (!ok)
                    break;
            }
            const CsvRow row = scanner.readRow(p, stop, [](int, const CsvField &) {});
            ok = writeRecord(std::string_view(p, static_cast<std::size_t>(row.end - p)),
                             i < block.typed.size() ? &block.typed[i] : nullptr, where);
            p = row.next;
        }
        if (ok && block.headingsRow >= 0)
            ok = writeHeadings(static_cast<std::uint32_t>(block.headingsRow));
        if (!ok) {
            std::lock_guard lock(m_mutex);
            m_writerFailed = true;
            m_writerError = m_writer.errorString();
            m_blocks.clear();
            m_changed.notify_all();
            return;
        }
    }
}

bool WorkbookOutput::writeHeadings(std::uint32_t row)
{
    m_appended.assign(kColumnCount, workbook::Cell());
    for (std::size_t i = 0; i < kColumnCount; ++i) {
        m_appended[i].kind = workbook::CellKind::Text;
        m_appended[i].text = columnHeader(kColumns[i], m_language);
    }
    return m_writer.writeRow(row, {{}, m_appended, {}}, workbook::RowKind::Header);
}

bool WorkbookOutput::writeRecord(std::string_view record, const workbook::OwnedRow *typed, Record where)
{
    std::size_t fields = 0;
    splitRecord(record, m_delimiter, m_fields, &fields);
    // Fields as text cells, for a CSV input (or a row without typed cells).
    const auto asText = [&](std::vector<workbook::Cell> &cells, std::size_t from, std::size_t to) {
        cells.clear();
        for (std::size_t i = from; i < to; ++i) {
            workbook::Cell &cell = cells.emplace_back();
            cell.kind = m_fields[i].empty() ? workbook::CellKind::Empty : workbook::CellKind::Text;
            cell.text = m_fields[i];
        }
        return std::span<const workbook::Cell>(cells);
    };

    if (where.kind == RecordKind::Title) {
        const std::span<const workbook::Cell> cells = typed ? typed->row().cells : asText(m_cells, 0, fields);
        return m_writer.writeRow(where.row, {cells, {}, {}}, workbook::RowKind::Plain);
    }

    // The input's columns, the appended ones, then the cells past the
    // header's width.
    const std::size_t inputEnd = std::min(fields, m_columns);
    const std::size_t appendedEnd = std::min(fields, m_columns + kColumnCount);
    m_appended.assign(kColumnCount, workbook::Cell());
    for (std::size_t i = m_columns; i < appendedEnd; ++i) {
        workbook::Cell &cell = m_appended[i - m_columns];
        cell.kind = m_fields[i].empty() ? workbook::CellKind::Empty : workbook::CellKind::Text;
        cell.text = m_fields[i];
    }
    if (where.kind != RecordKind::Header)
        typeAppended(m_appended);

    std::span<const workbook::Cell> input;
    std::span<const workbook::Cell> surplus;
    if (typed) {
        const std::span<const workbook::Cell> cells = typed->row().cells;
        const std::size_t n = std::min(cells.size(), m_columns);
        input = cells.first(n);
        surplus = cells.subspan(n);
    } else {
        input = asText(m_cells, 0, inputEnd);
        surplus = asText(m_surplus, appendedEnd, fields);
    }
    const workbook::RowKind kind = where.kind == RecordKind::Header ? workbook::RowKind::Header
        : where.kind == RecordKind::Flagged                         ? workbook::RowKind::Flagged
                                                                    : workbook::RowKind::Plain;
    return m_writer.writeRow(where.row, {input, m_appended, surplus}, kind);
}

bool WorkbookOutput::stopWriter()
{
    if (!m_thread.joinable())
        return true;
    {
        std::lock_guard lock(m_mutex);
        m_last = true;
        m_changed.notify_all();
    }
    m_thread.join();
    return !m_writerFailed;
}

bool WorkbookOutput::commit()
{
    if (!handOver(true))
        return false;
    if (m_headingsDue) {
        // A list without a header and without a record still names the
        // appended columns.
        m_headingsDue = false;
        Block block;
        block.headingsRow = m_nextRow;
        if (!push(std::move(block)))
            return false;
    }
    if (!stopWriter())
        return fail(m_writerError);
    std::vector<QByteArray> labels;
    std::vector<workbook::SummaryCount> counts;
    const auto add = [&](const QString &label, qint64 count, bool counted = true) {
        labels.push_back(label.toUtf8());
        counts.push_back({});
        counts.back().count = count;
        counts.back().counted = counted;
    };
    if (m_summary) {
        // What was read first, a line each, then the counts.
        for (const QString &line : checkedLines(*m_summary, m_language))
            add(line, 0, false);
        for (const auto &[label, count] : summaryCounts(*m_summary, m_language, true, true))
            add(label, count);
    }
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i].label = std::string_view(labels[i].constData(), static_cast<std::size_t>(labels[i].size()));
    if (!m_writer.writeSummary(counts) || !m_writer.commit())
        return fail(m_writer.errorString());
    return true;
}

void WorkbookOutput::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_blocks.clear();
    }
    stopWriter();
    m_writer.discard();
}

} // namespace listcheck
