#include "listcheck/run/chunkjob.h"

#include "identity/notes.h"
#include "identity/words.h"
#include "listcheck/check/columns.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/input/csvfields.h"
#include "text/utf8.h"

namespace listcheck {

void ChunkJob::run()
{
    result.reset();
    if (kind != ChunkKind::Rows) {
        passLongRow();
        return;
    }
    const CheckContext &context = *m_work.context;
    const char *data = input.data.get();
    std::size_t size = input.size;
    if (m_work.input != Encoding::Utf8) {
        // Undecodable bytes come through as bytes that are not UTF-8, so
        // the checker notes them on their rows as it does for UTF-8 input.
        const QByteArray utf8 = toUtf8(QByteArrayView(data, static_cast<qsizetype>(size)), m_work.input);
        m_converted.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        data = m_converted.data();
        size = m_converted.size();
    }
    checkChunk(data, size, context, &result, m_scratch);
    if (m_work.sharedDuplicates)
        countDuplicates();
    if (m_work.output != Encoding::Utf8 && context.write) {
        if (result.marks.empty()) {
            const QByteArray out =
                fromUtf8(QByteArrayView(result.out.data(), static_cast<qsizetype>(result.out.size())), m_work.output);
            result.out.assign(out.constData(), static_cast<std::size_t>(out.size()));
        } else {
            convertMarked();
        }
    }
}

// The chunk's rows looked up in the shared table, their marks then done
// with: counting needs no order, so nothing is left for the collector.
void ChunkJob::countDuplicates()
{
    m_keys.clear();
    for (const RowMark &mark : result.marks)
        m_keys.push_back(mark.key);
    const DuplicateTable::Counted counted = m_work.sharedDuplicates->countShared(m_keys, m_sortedKeys);
    result.duplicateRows = counted.repeats;
    result.repeatedPersons = counted.secondTimes;
    result.marks.clear();
}

void ChunkJob::passLongRow()
{
    const CheckContext &context = *m_work.context;
    const bool first = kind == ChunkKind::LongRowStart || kind == ChunkKind::LongRowWhole;
    const bool last = kind == ChunkKind::LongRowEnd || kind == ChunkKind::LongRowWhole;
    const char *data = input.data.get();
    std::size_t content = input.size;
    if (last && content > 0 && data[content - 1] == '\n')
        --content;
    if (last && content > 0 && data[content - 1] == '\r')
        --content;
    result.lines = static_cast<qint64>(countLineEnds(data, data + content)) + (content < input.size ? 1 : 0);
    if (first) {
        result.rows = 1;
        result.problems.push_back({1, RowProblem::LongRow});
    }
    if (!context.write)
        return;
    if (first && context.rowMarks) {
        // Not checked: it needs attention, and is never left out.
        RowMark mark;
        mark.line = 1;
        mark.attention = true;
        mark.flagged = true;
        result.marks.push_back(mark);
    }
    std::string_view text(data, content);
    if (m_work.input != Encoding::Utf8) {
        const QByteArray utf8 = toUtf8(QByteArrayView(data, static_cast<qsizetype>(content)), m_work.input);
        m_converted.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        text = m_converted;
    }
    const char delimiter = context.layout.delimiter;
    std::string &out = result.out;
    m_scratch.clear();
    text::appendValidUtf8(m_scratch, text);
    if (delimiter) {
        out = m_scratch;
    } else {
        // Plain lines: the row is one field, quoted across its parts.
        if (first)
            out += '"';
        for (char c : m_scratch) {
            if (c == '"')
                out += '"';
            out += c;
        }
    }
    if (last) {
        if (!delimiter || quoteOpen)
            out += '"';
        const char outDelimiter = delimiter ? delimiter : ',';
        // The appended columns empty but for the notes.
        constexpr std::size_t kNotes = columnIndex(Column::Notes);
        identity::NoteList notes;
        notes.add(identity::NoteCode::LongRow);
        out.append(kNotes + 1, outDelimiter);
        appendField(out, identity::noteText(notes, context.language), outDelimiter);
        out.append(kColumnCount - kNotes - 1, outDelimiter);
        out.append(context.layout.lineEnd.constData(), static_cast<std::size_t>(context.layout.lineEnd.size()));
    }
    if (m_work.output != Encoding::Utf8) {
        const QByteArray converted =
            fromUtf8(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())), m_work.output);
        out.assign(converted.constData(), static_cast<std::size_t>(converted.size()));
    }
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
