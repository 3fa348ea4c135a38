#include "listcheck/input/chunkreader.h"

#include "listcheck/input/csvfields.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

namespace listcheck {
void Bytes::reserve(std::size_t n)
{
    if (n <= capacity)
        return;
    std::size_t c = capacity ? capacity : 4096;
    while (c < n)
        c *= 2;
    auto d = std::make_unique_for_overwrite<char[]>(c);
    if (size)
        std::memcpy(d.get(), data.get(), size);
    data = std::move(d);
    capacity = c;
}

ChunkReader::ChunkReader(QIODevice &input, QString name, const ReadSizes &sizes)
    : m_in(input), m_name(std::move(name)), m_sizes(sizes)
{}

bool ChunkReader::fill(std::size_t want)
{
    while (!m_eof && m_buffer.size < want) {
        m_buffer.reserve(want);
        // No more than wanted: what is read past the cut is copied over to
        // the next chunk's buffer.
        const qint64 n = m_in.read(m_buffer.data.get() + m_buffer.size, static_cast<qint64>(want - m_buffer.size));
        if (n < 0) {
            m_failure = {m_name, 0, m_in.errorString()};
            return false;
        }
        if (n == 0)
            m_eof = true;
        m_buffer.size += static_cast<std::size_t>(n);
        m_bytesRead += n;
    }
    return true;
}

void ChunkReader::skip(std::size_t n)
{
    n = std::min(n, m_buffer.size);
    std::memmove(m_buffer.data.get(), m_buffer.data.get() + n, m_buffer.size - n);
    m_buffer.size -= n;
}

bool ChunkReader::takeRow(char delimiter, QByteArray *row, qint64 *lines)
{
    row->clear();
    *lines = 0;
    if (m_buffer.size == 0)
        return true;
    std::size_t cut = 0;
    std::size_t longRow = 0;
    for (std::size_t want = std::max(m_sizes.sample, m_buffer.size) * 2;
         (cut = findCut(m_buffer.data.get(), m_buffer.size, 1, m_eof, delimiter, m_sizes.rowLimit, &longRow)) == 0;
         want *= 2) {
        if (longRow < m_buffer.size)
            return true; // a long first row: the chunks pass it through
        if (!fill(want))
            return false;
    }
    const char *const h = m_buffer.data.get();
    std::size_t end = cut;
    if (end > 0 && h[end - 1] == '\n')
        --end;
    if (end > 0 && h[end - 1] == '\r')
        --end;
    *lines = static_cast<qint64>(countLineEnds(h, h + cut));
    if (!isLineEndByte(h[cut - 1]))
        ++*lines;
    *row = QByteArray(h, static_cast<qsizetype>(end));
    skip(cut);
    return true;
}

void ChunkReader::cutInto(Bytes *chunk, std::size_t cut, std::size_t keep)
{
    // The chunk takes the buffer; the rest after the cut moves into the
    // buffer the chunk had before.
    std::swap(*chunk, m_buffer);
    const std::size_t rest = chunk->size - cut;
    m_buffer.size = 0;
    m_buffer.reserve(std::max(rest, keep));
    if (rest > 0)
        std::memcpy(m_buffer.data.get(), chunk->data.get() + cut, rest);
    m_buffer.size = rest;
    chunk->size = cut;
}

bool ChunkReader::next(Bytes *chunk, std::size_t target, char delimiter, Encoding encoding, ChunkKind *kind,
                       bool *quoteOpen)
{
    *kind = ChunkKind::Rows;
    *quoteOpen = false;
    if (m_inLongRow)
        return nextLongRowPiece(chunk, delimiter, encoding, kind, quoteOpen);
    target = std::min(target, m_sizes.rowLimit);
    if (!fill(target + m_sizes.rowSlack))
        return false;
    if (m_buffer.size == 0) {
        chunk->size = 0;
        return true;
    }
    std::size_t cut = 0;
    std::size_t longRow = 0;
    for (std::size_t want = 2 * (target + m_sizes.rowSlack);
         (cut = findCut(m_buffer.data.get(), m_buffer.size, target, m_eof, delimiter, m_sizes.rowLimit, &longRow)) == 0;
         want = std::max(2 * want, m_buffer.size + 4096)) {
        if (longRow < m_buffer.size) {
            if (longRow > 0) {
                cut = longRow; // the rows before the long one
                break;
            }
            m_inLongRow = true;
            m_longRowQuote = 0;
            m_longRowStart = true;
            return nextLongRowPiece(chunk, delimiter, encoding, kind, quoteOpen);
        }
        if (!fill(want))
            return false;
    }
    cutInto(chunk, cut, target + m_sizes.rowSlack);
    return true;
}

// The next piece of a row longer than the limit. Its first limit bytes are
// as the rules read them; after them, the row ends at the first line end.
bool ChunkReader::nextLongRowPiece(Bytes *chunk, char delimiter, Encoding encoding, ChunkKind *kind, bool *quoteOpen)
{
    if (!fill(m_sizes.rowLimit + m_sizes.rowSlack))
        return false;
    const char *const h = m_buffer.data.get();
    const char *const end = h + m_buffer.size;
    const std::size_t from = m_longRowStart ? std::min(m_sizes.rowLimit, m_buffer.size) : 0;
    std::size_t cut = m_buffer.size;
    std::size_t content = m_buffer.size;
    bool last = m_eof;
    if (const char *e = findLineEnd(h + from, end)) {
        if (const char *past = pastLineEnd(e, end, m_eof)) {
            cut = static_cast<std::size_t>(past - h);
            content = static_cast<std::size_t>(e - h);
            last = true;
        } else {
            cut = content = static_cast<std::size_t>(e - h); // a CR at the end: the next piece decides
            last = false;
        }
    } else if (!m_eof) {
        // Cut where a character ends.
        const auto *b = reinterpret_cast<const unsigned char *>(h);
        std::size_t at = 0;
        if (encoding == Encoding::Gb18030) {
            for (std::size_t p = 0; p < m_buffer.size;) {
                at = p;
                if (b[p] < 0x80) {
                    ++p;
                    continue;
                }
                const int n = gb18030Sequence(b + p, b + m_buffer.size);
                if (n < 0)
                    break;
                p += n > 0 ? static_cast<std::size_t>(n) : 1;
                at = p;
            }
        } else {
            at = m_buffer.size;
            for (std::size_t k = 1; k <= 3 && k <= m_buffer.size; ++k) {
                const unsigned char c = b[m_buffer.size - k];
                if ((c & 0xC0) == 0x80)
                    continue;
                if (c >= 0xC0)
                    at = m_buffer.size - k; // a lead byte: its sequence may go on
                break;
            }
        }
        cut = content = at;
    }
    // How a CSV reader reads the quotes, for the closing quote the output
    // may need at the row's end.
    if (delimiter) {
        for (std::size_t i = 0; i < content; ++i) {
            const char c = h[i];
            switch (m_longRowQuote) {
            case 0:
                m_longRowQuote = c == '"' ? 2 : (c == delimiter || isLineEndByte(c)) ? 0 : 1;
                break;
            case 1:
                if (c == delimiter || isLineEndByte(c))
                    m_longRowQuote = 0;
                break;
            case 2:
                if (c == '"')
                    m_longRowQuote = 3;
                break;
            default:
                m_longRowQuote = c == '"' ? 2 : (c == delimiter || isLineEndByte(c)) ? 0 : 1;
                break;
            }
        }
    }
    *kind = m_longRowStart ? (last ? ChunkKind::LongRowWhole : ChunkKind::LongRowStart)
                           : (last ? ChunkKind::LongRowEnd : ChunkKind::LongRowPiece);
    *quoteOpen = last && m_longRowQuote == 2;
    m_longRowStart = false;
    m_inLongRow = !last;
    cutInto(chunk, cut, m_sizes.rowLimit + m_sizes.rowSlack);
    return true;
}

} // namespace listcheck
