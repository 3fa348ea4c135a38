#pragma once
// Reads the input into chunks that begin and end at row boundaries, so the
// chunks can be checked independently and in parallel: first a sample for
// the layout, then the header row, then chunk after chunk. The reader owns
// the buffer; each chunk handed out takes the buffer with it and leaves its
// own buffer behind for what follows the cut, so nothing is allocated once
// the chunks in flight have their buffers.

#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"
#include "listcheck/problem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <memory>

class QIODevice;

namespace listcheck {

// A growable byte buffer that does not zero what it grows into.
struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    void reserve(std::size_t n);
};

// How much the reader reads at a time. The defaults are what a run uses;
// tests and the fuzzer make them small, so that reads end inside rows and
// quoted fields.
struct ReadSizes {
    // Enough to find the encoding, the delimiter and the column, as a rule;
    // the sample grows to hold whole records, up to sampleLimit.
    std::size_t sample = 64 * 1024;
    std::size_t sampleLimit = 2 * kRowLimit;
    // Read past the chunk target at first: enough for the row the cut falls in.
    std::size_t rowSlack = 4096;
    // The longest row (kRowLimit); a longer one is passed through in pieces
    // of about this size.
    std::size_t rowLimit = kRowLimit;
};

// What a chunk holds.
enum class ChunkKind : unsigned char {
    Rows,         // whole rows
    LongRowStart, // the first part of a row longer than the row limit
    LongRowPiece, // a part in its middle
    LongRowEnd,   // its last part, with its line end
    LongRowWhole, // first and last at once
};

class ChunkReader {
public:
    // input is open for reading; name is how problems name it.
    ChunkReader(QIODevice &input, QString name, const ReadSizes &sizes = {});

    // Reads the sample: the first sizes.sample bytes, or the whole input
    // when it is shorter.
    bool readSample() { return fill(m_sizes.sample); }
    // Reads on until the buffer holds want bytes or the input ends (a
    // sample whose records run past its end).
    bool readMore(std::size_t want) { return fill(want); }
    const QString &name() const { return m_name; }
    QByteArrayView buffered() const { return {m_buffer.data.get(), static_cast<qsizetype>(m_buffer.size)}; }
    bool atEnd() const { return m_eof; }
    const ReadSizes &sizes() const { return m_sizes; }
    qint64 bytesRead() const { return m_bytesRead; }

    // Drops the first n buffered bytes (a byte order mark).
    void skip(std::size_t n);
    // Takes the first row: *row is its bytes without the line end, *lines
    // the line ends it spans (a quoted field may hold some). Nothing is
    // taken from an empty input.
    bool takeRow(char delimiter, QByteArray *row, qint64 *lines);
    // Moves the next chunk, about target bytes of whole rows, into *chunk;
    // chunk->size is 0 at the end of the input. A row longer than the row
    // limit comes alone, in pieces cut at character boundaries of encoding;
    // *kind says which. *quoteOpen: for the last piece of a long row,
    // whether a CSV reader would still be inside a quoted field at its end.
    bool next(Bytes *chunk, std::size_t target, char delimiter, Encoding encoding, ChunkKind *kind, bool *quoteOpen);

    // Why the last call returned false.
    const Problem &failure() const { return m_failure; }

private:
    // Reads until the buffer holds at least want bytes or the input ends.
    bool fill(std::size_t want);
    // Moves the first cut bytes of the buffer into *chunk.
    void cutInto(Bytes *chunk, std::size_t cut, std::size_t keep);
    bool nextLongRowPiece(Bytes *chunk, char delimiter, Encoding encoding, ChunkKind *kind, bool *quoteOpen);

    QIODevice &m_in;
    const QString m_name;
    const ReadSizes m_sizes;
    Bytes m_buffer;
    bool m_eof = false;
    qint64 m_bytesRead = 0;
    Problem m_failure;
    // Inside a long row: how a CSV reader's quote state stands after what
    // was passed on (0 field start, 1 unquoted, 2 quoted, 3 a quote in a
    // quoted field).
    bool m_inLongRow = false;
    bool m_longRowStart = false;
    int m_longRowQuote = 0;
};

} // namespace listcheck
