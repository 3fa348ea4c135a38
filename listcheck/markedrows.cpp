#include "listcheck/markedrows.h"

#include "listcheck/output.h"

namespace listcheck {
namespace {

// Rows ahead whose slots are fetched while the current one is looked up:
// the table is far larger than the cache, so each lookup would otherwise
// wait for memory.
constexpr std::size_t kPrefetchAhead = 8;

} // namespace

MarkedRows::MarkedRows(bool duplicates, bool onlyProblems, bool english, Encoding outputEncoding,
                       std::function<qint64(qint64)> rowOfLine)
    : m_table(duplicates ? std::make_unique<DuplicateTable>() : nullptr), m_onlyProblems(onlyProblems),
      m_english(english), m_outputEncoding(outputEncoding), m_rowOfLine(std::move(rowOfLine))
{
}

MarkedRows::~MarkedRows() = default;

bool MarkedRows::flush(Output *output)
{
    if (m_buffer.empty())
        return true;
    const bool ok = output->write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool MarkedRows::take(const ChunkResult &result, qint64 lineBase, Output *output)
{
    const std::vector<RowMark> &marks = result.marks;
    const std::string &out = result.out;
    std::size_t skipped = 0; // rows left out since the last one written
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const RowMark &mark = marks[i];
        m_text.clear();
        if (m_table) {
            if (i + kPrefetchAhead < marks.size() && marks[i + kPrefetchAhead].key != 0)
                m_table->prefetch(marks[i + kPrefetchAhead].key);
            if (mark.key != 0) {
                const qint64 line = lineBase + mark.line;
                const qint64 row = m_rowOfLine ? m_rowOfLine(line) : line;
                const DuplicateTable::Seen seen = m_table->see(mark.key, static_cast<std::uint64_t>(row));
                if (seen.firstRow != 0) {
                    ++m_duplicateRows;
                    m_repeatedPersons += seen.secondTime ? 1 : 0;
                    appendDuplicateText(m_text, seen.firstRow, m_english);
                }
            }
        }
        if (!output)
            continue;
        if (m_onlyProblems && !mark.flagged && m_text.empty()) {
            ++skipped;
            continue;
        }
        if (skipped > 0) {
            if (!flush(output) || !output->skip(skipped))
                return false;
            skipped = 0;
        }
        const std::size_t end = i + 1 < marks.size() ? marks[i + 1].start : out.size();
        m_buffer.append(out, mark.start, mark.splice - mark.start);
        if (!m_text.empty()) {
            if (m_outputEncoding == Encoding::Utf8) {
                m_buffer.append(m_text);
            } else {
                const QByteArray text =
                    fromUtf8(QByteArrayView(m_text.data(), static_cast<qsizetype>(m_text.size())), m_outputEncoding);
                m_buffer.append(text.constData(), static_cast<std::size_t>(text.size()));
            }
        }
        m_buffer.append(out, mark.splice, end - mark.splice);
    }
    if (!output)
        return true;
    if (!flush(output))
        return false;
    return skipped == 0 || output->skip(skipped);
}

} // namespace listcheck
