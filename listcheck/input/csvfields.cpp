#include "listcheck/input/csvfields.h"

#include <algorithm>

namespace listcheck {

std::size_t countLineEnds(const char *p, const char *end)
{
    std::size_t n = 0;
    while (const char *e = findLineEnd(p, end)) {
        ++n;
        p = e + 1;
        if (*e == '\r' && p < end && *p == '\n')
            ++p;
    }
    return n;
}

QuoteClose closeQuotedField(const char *q, const char *end, const char *limit, bool eof, char delimiter,
                            const char **close)
{
    *close = nullptr;
    const char *const searchEnd = limit < end ? limit : end;
    const char *c = nullptr;
    for (const char *p = q + 1;;) {
        c = findByte(p, searchEnd, '"');
        if (!c)
            break;
        if (c + 1 == end) {
            if (!eof)
                return QuoteClose::NeedMore; // a doubled quote, or what follows it, is still to come
            break;
        }
        if (c[1] != '"')
            break;
        p = c + 2;
    }
    if (!c)
        return searchEnd == end && !eof ? QuoteClose::NeedMore : QuoteClose::Stray;
    *close = c;
    if (!findLineEnd(q + 1, c) || c + 1 == end || c[1] == delimiter || isLineEndByte(c[1]))
        return QuoteClose::Closed;
    return QuoteClose::Stray;
}

std::size_t findCut(const char *data, std::size_t size, std::size_t target, bool eof, char delimiter,
                    std::size_t rowLimit, std::size_t *longRow)
{
    *longRow = size;
    const char *const end = data + size;
    const char *const t = data + std::min(target, size);
    const char *scan = data; // quotes before scan are read
    const char *rowStart = data;
    const auto at = [data](const char *p) { return static_cast<std::size_t>(p - data); };
    const auto tooLong = [&](const char *contentEnd) {
        return static_cast<std::size_t>(contentEnd - rowStart) > rowLimit;
    };
    const auto longRowHere = [&]() -> std::size_t {
        *longRow = at(rowStart);
        return 0;
    };
    // The row at rowStart has not ended in the data at hand.
    const auto rowOpen = [&]() -> std::size_t {
        if (tooLong(end))
            return longRowHere();
        return eof ? size : 0;
    };

    for (;;) {
        const char *q;
        if (scan >= t) {
            // Past the target inside a row: the row ends at the next line
            // end, unless a quote opens a field before it.
            const char *e = findLineEnd(scan, end);
            q = delimiter ? findByte(scan, e ? e : end, '"') : nullptr;
            if (!q) {
                if (!e)
                    return rowOpen();
                if (tooLong(e))
                    return longRowHere();
                const char *past = pastLineEnd(e, end, eof);
                return past ? at(past) : 0;
            }
        } else {
            q = delimiter ? findByte(scan, t, '"') : nullptr;
            if (!q) {
                // Every row that ends before the target is shorter than the
                // target, which is within the row limit.
                if (const char *e = findLastLineEnd(scan, t)) {
                    const char *past = pastLineEnd(e, end, eof);
                    return past ? at(past) : 0;
                }
                scan = t;
                continue;
            }
        }
        if (const char *e = findLastLineEnd(scan, q))
            rowStart = e + 1;
        if (!opensField(q, rowStart, delimiter)) {
            scan = q + 1;
            continue;
        }
        const char *limit = static_cast<std::size_t>(end - rowStart) > rowLimit ? rowStart + rowLimit : end;
        const char *close = nullptr;
        const QuoteClose how = closeQuotedField(q, end, limit, eof, delimiter, &close);
        if (how == QuoteClose::NeedMore)
            return 0;
        if (how == QuoteClose::Closed) {
            scan = close + 1;
            continue;
        }
        // Stray: the row ends with the line the quote opened in.
        const char *e = findLineEnd(q, end);
        if (!e)
            return rowOpen();
        if (tooLong(e))
            return longRowHere();
        const char *past = pastLineEnd(e, end, eof);
        if (!past)
            return 0;
        // Judged by the row limit, which the checker does not know: the
        // chunk ends with this row, so the checker finds no quote after it.
        if (!close || past >= t)
            return at(past);
        scan = rowStart = past;
    }
}

void appendField(std::string &out, std::string_view field, char delimiter)
{
    bool quote = false;
    for (char c : field) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace listcheck
