#include "listcheck/chunksplitter.h"

#include "listcheck/csvscan.h"

namespace listcheck {

std::size_t findCut(const char *data, std::size_t size, std::size_t target, bool eof, char delimiter)
{
    if (target >= size)
        return eof ? size : 0;
    const char *const end = data + size;
    const char *const t = data + target;
    const char *scan = data;
    const char *rowStart = data;
    const auto at = [data](const char *p) { return static_cast<std::size_t>(p - data); };
    const auto needMore = [&]() -> std::size_t { return eof ? size : 0; };

    for (;;) {
        const char *q;
        if (scan >= t) {
            // Past the target inside a row: the row ends at the next line
            // end, unless a quote opens a field before it.
            const char *nl = findByte(scan, end, '\n');
            q = delimiter ? findByte(scan, nl ? nl : end, '"') : nullptr;
            if (!q)
                return nl ? at(nl + 1) : needMore();
        } else {
            q = delimiter ? findByte(scan, t, '"') : nullptr;
            if (!q) {
                if (const char *nl = findLastByte(scan, t, '\n'))
                    return at(nl + 1);
                scan = t;
                continue;
            }
        }
        if (const char *nl = findLastByte(scan, q, '\n'))
            rowStart = nl + 1;
        if (!opensField(q, rowStart, delimiter)) {
            scan = q + 1;
            continue;
        }
        const char *close = findClosingQuote(q + 1, end);
        if (!close && !eof && static_cast<std::size_t>(end - (q + 1)) < kQuotedFieldLimit)
            return 0; // it may still close in data not read yet
        if (close) {
            scan = close + 1;
            continue;
        }
        // Unterminated: the row ends with the line the quote opened in.
        const char *nl = findByte(q, end, '\n');
        if (!nl)
            return needMore();
        scan = rowStart = nl + 1;
        if (scan >= t)
            return at(scan);
    }
}

} // namespace listcheck
