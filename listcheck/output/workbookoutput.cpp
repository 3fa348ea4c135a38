#include "listcheck/output/workbookoutput.h"

#include "listcheck/check/columns.h"
#include "listcheck/input/fieldscanner.h"
#include "listcheck/listcheck.h"
#include "listcheck/summarycounts.h"

#include <QFileInfo>

#include <algorithm>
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
    const QByteArray sheet = m_sheetName.toUtf8();
    if (!m_writer.open(m_target, std::string_view(sheet.constData(), static_cast<std::size_t>(sheet.size())),
                       std::max(layout.columns, 1)))
        return fail(m_writer.errorString());
    m_headerDue = layout.header;
    if (!layout.header) {
        // A list without a header row still gets the names of the
        // appended columns, above blank input columns.
        m_appended.clear();
        for (const ColumnInfo &column : kColumns)
            m_appended.push_back(columnHeader(column, m_language));
        if (!m_writer.writeRow({}, m_appended, false))
            return fail(m_writer.errorString());
    }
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
    // The records written so far go first with their own typed rows.
    if (m_started && !handOver(false))
        return false;
    if (m_typedRows) {
        for (std::size_t i = 0; i < count && !m_typedRows->empty(); ++i)
            m_typedRows->pop_front();
    }
    return true;
}

bool WorkbookOutput::handOver(bool atEnd)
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
    if (atEnd && end < m_text.size()) {
        end = m_text.size();
        ++records;
    }
    if (end == 0 && !atEnd)
        return true;

    Block block;
    block.text.assign(m_text, 0, end);
    m_text.erase(0, end);
    block.attention.reserve(records);
    for (std::size_t i = 0; i < records; ++i) {
        if (m_headerDue) {
            m_headerDue = false;
            block.attention.push_back(false);
        } else if (!m_attention.empty()) {
            block.attention.push_back(m_attention.front());
            m_attention.pop_front();
        } else {
            block.attention.push_back(false);
        }
    }
    if (m_typedRows) {
        const std::size_t n = std::min(records, m_typedRows->size());
        block.typed.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            block.typed.push_back(std::move(m_typedRows->front()));
            m_typedRows->pop_front();
        }
    }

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
        std::size_t typed = 0;
        bool ok = true;
        const CsvScanner scanner(m_delimiter);
        const char *const stop = block.text.data() + block.text.size();
        for (const char *p = block.text.data(); ok && p < stop;) {
            const CsvRow row = scanner.readRow(p, stop, [](int, const CsvField &) {});
            ok = writeRecord(std::string_view(p, static_cast<std::size_t>(row.end - p)),
                             typed < block.typed.size() ? &block.typed[typed] : nullptr,
                             typed < block.attention.size() && block.attention[typed]);
            ++typed;
            p = row.next;
        }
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

bool WorkbookOutput::writeRecord(std::string_view record, const workbook::OwnedRow *typed, bool attention)
{
    std::size_t fields = 0;
    splitRecord(record, m_delimiter, m_fields, &fields);
    const std::size_t inputCount = fields > kColumnCount ? fields - kColumnCount : 0;

    m_appended.clear();
    for (std::size_t i = inputCount; i < fields; ++i)
        m_appended.emplace_back(m_fields[i]);

    std::span<const workbook::Cell> cells;
    if (typed) {
        cells = typed->row().cells;
    } else {
        m_cells.clear();
        for (std::size_t i = 0; i < inputCount; ++i) {
            workbook::Cell &cell = m_cells.emplace_back();
            cell.kind = m_fields[i].empty() ? workbook::CellKind::Empty : workbook::CellKind::Text;
            cell.text = m_fields[i];
        }
        cells = m_cells;
    }

    return m_writer.writeRow(cells, m_appended, attention);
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
