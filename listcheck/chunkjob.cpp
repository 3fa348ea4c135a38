#include "listcheck/chunkjob.h"

namespace listcheck {

void ChunkJob::run()
{
    result.reset();
    const CheckContext &context = *m_work.context;
    const char *data = input.data.get();
    std::size_t size = input.size;
    m_undecodableLines.clear();
    if (m_work.input != Encoding::Utf8) {
        const QByteArrayView raw(data, static_cast<qsizetype>(size));
        findUndecodableGb18030(raw, &m_undecodableLines);
        const QByteArray utf8 = toUtf8(raw, m_work.input);
        m_converted.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        data = m_converted.data();
        size = m_converted.size();
    }
    checkChunk(data, size, context, &result, m_scratch);
    if (m_work.output != Encoding::Utf8 && context.write) {
        if (result.marks.empty()) {
            const QByteArray out =
                fromUtf8(QByteArrayView(result.out.data(), static_cast<qsizetype>(result.out.size())), m_work.output);
            result.out.assign(out.constData(), static_cast<std::size_t>(out.size()));
        } else {
            convertMarked();
        }
    }

    // The decoder's problems come from the raw bytes; on a line that has
    // both, they come first.
    if (m_undecodableLines.empty())
        return;
    m_merged.clear();
    std::size_t u = 0;
    for (const ChunkResult::Problem &problem : result.problems) {
        while (u < m_undecodableLines.size() && m_undecodableLines[u] <= problem.line)
            m_merged.push_back({m_undecodableLines[u++], RowProblem::Undecodable});
        m_merged.push_back(problem);
    }
    while (u < m_undecodableLines.size())
        m_merged.push_back({m_undecodableLines[u++], RowProblem::Undecodable});
    std::swap(m_merged, result.problems);
}

// Each row in two pieces, around the place of its 重复 field, so that the
// marks still point at the right bytes.
void ChunkJob::convertMarked()
{
    const std::string &from = result.out;
    m_convertedOut.clear();
    const auto convert = [&](std::size_t begin, std::size_t end) {
        const QByteArray piece =
            fromUtf8(QByteArrayView(from.data() + begin, static_cast<qsizetype>(end - begin)), m_work.output);
        m_convertedOut.append(piece.constData(), static_cast<std::size_t>(piece.size()));
    };
    std::vector<RowMark> &marks = result.marks;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::size_t end = i + 1 < marks.size() ? marks[i + 1].start : from.size();
        const std::size_t start = marks[i].start, splice = marks[i].splice;
        marks[i].start = static_cast<std::uint32_t>(m_convertedOut.size());
        convert(start, splice);
        marks[i].splice = static_cast<std::uint32_t>(m_convertedOut.size());
        convert(splice, end);
    }
    std::swap(result.out, m_convertedOut);
}

} // namespace listcheck
