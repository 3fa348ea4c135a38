#include "listcheck/run/markedrows.h"

#include "listcheck/output/output.h"

namespace listcheck {
namespace {

// Rows ahead whose slots are fetched while the current one is looked up:
// the table is far larger than the cache, so each lookup would otherwise
// wait for memory.
constexpr std::size_t kPrefetchAhead = 16;

} // namespace

MarkedRows::MarkedRows(bool duplicates, bool onlyProblems, identity::Language language, Encoding outputEncoding,
                       std::function<qint64(qint64)> rowOfLine, qint64 expectedRows)
    : m_table(duplicates ? std::make_unique<DuplicateTable>(static_cast<std::size_t>(expectedRows)) : nullptr),
      m_onlyProblems(onlyProblems), m_language(language), m_outputEncoding(outputEncoding),
      m_rowOfLine(std::move(rowOfLine))
{}

MarkedRows::~MarkedRows() = default;

bool MarkedRows::take(const ChunkResult &result, qint64 lineBase, Output *output)
{
    // The chunk's text goes out in runs as long as possible: a run ends
    // only where a 重复 text goes in or rows are left out. Copying every row
    // would cost the collecting thread more than the lookups.
    const std::vector<RowMark> &marks = result.marks;
    const char *const text = result.out.data();
    std::size_t from = 0; // the start of the run not yet written
    const bool tellAttention = output && output->wantsRowAttention();
    const auto writeUpTo = [&](std::size_t to) {
        const bool ok = to <= from || output->write(text + from, to - from);
        from = to;
        return ok;
    };
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const RowMark &mark = marks[i];
        bool repeated = false;
        if (m_table) {
            if (i + kPrefetchAhead < marks.size() && marks[i + kPrefetchAhead].key != 0)
                m_table->prefetch(marks[i + kPrefetchAhead].key);
            if (mark.key != 0) {
                const qint64 line = lineBase + mark.line;
                const qint64 row = m_rowOfLine ? m_rowOfLine(line) : line;
                const DuplicateTable::Seen seen = m_table->see(mark.key, static_cast<std::uint64_t>(row));
                if (seen.firstRow != 0) {
                    repeated = true;
                    ++m_duplicateRows;
                    m_repeatedPersons += seen.secondTime ? 1 : 0;
                    if (output) {
                        m_text.clear();
                        appendDuplicateText(m_text, seen.firstRow, m_language);
                    }
                }
            }
        }
        if (!output)
            continue;
        if (m_onlyProblems && !mark.flagged && !repeated) {
            // Left out: what came before goes, this row does not.
            if (!writeUpTo(mark.start))
                return false;
            from = i + 1 < marks.size() ? marks[i + 1].start : result.out.size();
            if (!output->skip(1))
                return false;
            continue;
        }
        if (tellAttention)
            output->rowAttention(mark.attention);
        if (repeated) {
            if (!writeUpTo(mark.splice))
                return false;
            if (m_outputEncoding == Encoding::Utf8) {
                if (!output->write(m_text.data(), m_text.size()))
                    return false;
            } else {
                const QByteArray encoded =
                    fromUtf8(QByteArrayView(m_text.data(), static_cast<qsizetype>(m_text.size())), m_outputEncoding);
                if (!output->write(encoded.constData(), static_cast<std::size_t>(encoded.size())))
                    return false;
            }
        }
    }
    return !output || writeUpTo(result.out.size());
}

} // namespace listcheck
