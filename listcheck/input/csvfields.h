#pragma once
// CSV at the byte level: reading fields (where a quoted field closes, when
// an opening quote counts as never closed, where the input can be cut into
// chunks of whole rows) and writing them. The chunk reader, the layout
// detection and the chunk checker all read by these rules, so they agree
// exactly on where every row ends.

#include "text/findbyte.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace listcheck {

// A row may be this long at most, quoted line breaks and all. A quoted
// field must close within the limit from its row's start; a quote that
// does not counts as stray (see closeQuotedField). A row that has not
// ended after the limit is a long row: it is passed through unchecked and
// reported. The limit bounds what is held in memory for any one row.
constexpr std::size_t kRowLimit = 16 << 20;

// The first unescaped quote in [p, end) (a doubled quote is an escaped
// quote); nullptr when there is none.
inline const char *findClosingQuote(const char *p, const char *end)
{
    while (p < end) {
        const char *q = text::findByte(p, end, '"');
        if (!q)
            return nullptr;
        if (q + 1 < end && q[1] == '"') {
            p = q + 2;
            continue;
        }
        return q;
    }
    return nullptr;
}

// Whether the quote at q opens a quoted field: it stands first in its field.
// A quote inside an unquoted field ("12\" screen") is an ordinary character.
inline bool opensField(const char *q, const char *rowStart, char delimiter)
{
    return q == rowStart || (delimiter != 0 && q[-1] == delimiter);
}

using text::findByte;

// A line ends with LF, CR LF or a CR alone (classic Mac), mixed as they come.
inline bool isLineEndByte(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [p, end), or nullptr.
inline const char *findLineEnd(const char *p, const char *end)
{
    const char *lf = findByte(p, end, '\n');
    const char *cr = findByte(p, lf ? lf : end, '\r');
    return cr ? cr : lf;
}

// The last CR or LF in [p, end), or nullptr.
inline const char *findLastLineEnd(const char *p, const char *end)
{
    for (const char *q = end; q > p;) {
        --q;
        if (isLineEndByte(*q))
            return q;
    }
    return nullptr;
}

// Past the line end that starts at e (a CR or LF before end): CR LF is one
// line end. nullptr when e is a CR at the end of data that goes on.
inline const char *pastLineEnd(const char *e, const char *end, bool eof)
{
    if (*e == '\r') {
        if (e + 1 == end)
            return eof ? end : nullptr;
        if (e[1] == '\n')
            return e + 2;
    }
    return e + 1;
}

// Line ends in [p, end), CR LF counted once.
std::size_t countLineEnds(const char *p, const char *end);

enum class QuoteClose : unsigned char { Closed, Stray, NeedMore };

// Whether the field that opens with the quote at q closes, looking no
// further than limit (data past it is not read; limit <= end unless the
// data ends first). It closes at the first unescaped quote after q when no
// line end lies between them, or when that quote is followed by the
// delimiter, a line end or the end of the input. Otherwise, or when no
// quote comes before limit, the opening quote is stray: the field is the
// rest of its line. NeedMore when the data at hand cannot tell (eof false).
// *close is the closing quote when Closed.
QuoteClose closeQuotedField(const char *q, const char *end, const char *limit, bool eof, char delimiter,
                            const char **close);

// data holds size bytes that start at a row boundary. Returns the length of
// a chunk of about target bytes (at least target, unless eof comes first or
// a stray quote was judged by the row limit: then the chunk ends with that
// row) that ends at a row boundary, or 0 when more data is needed to decide
// (the caller reads more and asks again; at eof the answer is never 0 for a
// non-empty buffer). When a row does not end within rowLimit bytes of its
// start, *longRow is its offset and 0 is returned (the caller cuts there,
// or passes the long row through when it starts the data); *longRow is
// size otherwise. delimiter 0 reads plain lines, where quotes mean nothing.
// Only quotes and line ends are looked at: a chunk without a quote costs a
// few byte searches and one backward search.
std::size_t findCut(const char *data, std::size_t size, std::size_t target, bool eof, char delimiter,
                    std::size_t rowLimit, std::size_t *longRow);

// Appends a CSV field, quoted when it holds the delimiter, a quote or a
// line end.
void appendField(std::string &out, std::string_view field, char delimiter);

} // namespace listcheck
