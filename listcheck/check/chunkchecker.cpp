#include "listcheck/check/chunkchecker.h"

#include "listcheck/check/columns.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/check/rowcolumns.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listcheck {

using identity::DeepResult;
using identity::DocType;
using identity::DocumentResult;
using identity::Verdict;

void ChunkResult::reset()
{
    out.clear();
    rows = 0;
    lines = 0;
    counts.fill(0);
    types.fill(0);
    problems.clear();
    marks.clear();
    crossMismatches = 0;
    unreadableValues = 0;
    duplicateRows = 0;
    repeatedPersons = 0;
}

namespace {

using uchar8 = unsigned char;

enum ByteClass : std::uint8_t { kPlain = 0, kDelimiter = 1, kNewline = 2, kHigh = 3 };

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kNewlines = kOnes * '\n';
constexpr std::uint64_t kReturns = kOnes * '\r';

// High bit set in each byte of v that is zero; exact for the lowest such
// byte, which is the only one looked at.
constexpr std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

const char *chars(const uchar8 *p) { return reinterpret_cast<const char *>(p); }
const uchar8 *bytes(const char *p) { return reinterpret_cast<const uchar8 *>(p); }

qint64 countLineEnds(const uchar8 *p, const uchar8 *end)
{
    return static_cast<qint64>(listcheck::countLineEnds(chars(p), chars(end)));
}

std::string_view view(const uchar8 *b, const uchar8 *e)
{
    return {reinterpret_cast<const char *>(b), static_cast<std::size_t>(e - b)};
}

// A row deepCheck alone does not decide: out of line, so the row loop stays
// as small as it was.
[[gnu::noinline]] const DocumentResult *classifyRow(std::string_view id, const DeepResult &r, const CheckContext &cx,
                                                    ChunkResult *result, DocumentResult &document)
{
    document = identity::classifyDocument(id, cx.today, cx.regions, r);
    ++result->counts[static_cast<std::size_t>(identity::outcomeOf(document))];
    ++result->types[static_cast<std::size_t>(document.type)];
    return &document;
}

// Counts the row's verdict and type. Returns the document found, or null
// for a row deepCheck alone decides (the common case, two compares).
[[gnu::always_inline]] inline const DocumentResult *countRow(std::string_view id, const DeepResult &r,
                                                             const CheckContext &cx, ChunkResult *result,
                                                             DocumentResult &document)
{
    if (!identity::needsDocumentCheck(r)) [[likely]] {
        ++result->counts[static_cast<std::size_t>(identity::outcomeOf(r.verdict))];
        ++result->types[static_cast<std::size_t>(identity::plainDocType(r))];
        return nullptr;
    }
    return classifyRow(id, r, cx, result, document);
}

[[gnu::noinline]] void writeDocumentColumns(const RowContext &c) { writeColumns(c); }

// The common case, a row deepCheck alone decided, inlined; the others out of
// line.
[[gnu::always_inline]] inline void appendColumns(const RowContext &c)
{
    if (!c.d) [[likely]]
        writeColumns(c);
    else
        writeDocumentColumns(c);
}

// A row that cannot be written as it stands: bytes that are not UTF-8
// become U+FFFD, and a stray quote (at offset stray, or -1) starts a field
// quoted to the end of the row, so that any CSV reader reads the output with
// one record per row and the row's text in it.
void appendBrokenRow(std::string &out, std::string_view row, std::ptrdiff_t stray, bool undecodable, char delimiter,
                     char outDelimiter)
{
    std::string text;
    if (undecodable) {
        appendValidUtf8(text, row);
        if (stray >= 0) {
            std::string before;
            appendValidUtf8(before, row.substr(0, static_cast<std::size_t>(stray)));
            stray = static_cast<std::ptrdiff_t>(before.size());
        }
        row = text;
    }
    if (!delimiter) {
        appendField(out, row, outDelimiter);
        return;
    }
    if (stray < 0) {
        out.append(row);
        return;
    }
    out.append(row.substr(0, static_cast<std::size_t>(stray)));
    out += '"';
    for (char c : row.substr(static_cast<std::size_t>(stray))) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The rows of a chunk. kWide: the sixteen-byte field scan where SSE2 is
// built (elsewhere both forms are the eight-byte scan). One form is chosen
// per chunk, so the row loop carries no test of its own.
template <bool kWide>
void checkRows(const char *data, std::size_t size, const CheckContext &cx, ChunkResult *result, std::string &scratch)
{
    const char delimiter = cx.layout.delimiter;
    const char outDelimiter = delimiter ? delimiter : ',';
    const int column = cx.layout.column;
    const int columns = cx.layout.columns;
    const std::string_view lineEnd(cx.layout.lineEnd.constData(), static_cast<std::size_t>(cx.layout.lineEnd.size()));

    const std::uint64_t delimiters = kOnes * static_cast<uchar8>(delimiter);
#if defined(__SSE2__)
    // Without a delimiter, the newline stands in for it.
    const __m128i delimiterBytes = _mm_set1_epi8(delimiter ? delimiter : '\n');
    const __m128i newlineBytes = _mm_set1_epi8('\n');
    const __m128i returnBytes = _mm_set1_epi8('\r');
#endif
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t b = 0x80; b < 0x100; ++b)
        classes[b] = kHigh;
    classes['\n'] = kNewline;
    classes['\r'] = kNewline;
    if (delimiter)
        classes[static_cast<uchar8>(delimiter)] = kDelimiter;

    const auto *p = reinterpret_cast<const uchar8 *>(data);
    const uchar8 *const end = p + size;
    qint64 line = 1;
    std::string &out = result->out;
    DocumentResult document; // the rows that need it, one at a time
    std::string crossText;
    const identity::Words &words = identity::words(cx.language);

    while (p < end) {
        const uchar8 *const rowStart = p;
        const qint64 rowLine = line;
        const uchar8 *rowEnd = nullptr;
        const uchar8 *next = nullptr;
        int field = 0;
        std::string_view id;
        std::string_view sexField, birthField;
        RowFlags flags;
        const uchar8 *strayQuote = nullptr;

        for (;;) {
            const uchar8 *quoteBegin = nullptr;
            const uchar8 *quoteEnd = nullptr;
            if (delimiter && p < end && *p == '"') {
                const char *close = nullptr;
                if (closeQuotedField(chars(p), chars(end), chars(end), true, delimiter, &close) != QuoteClose::Closed) {
                    // A stray quote: the field is the rest of the line.
                    flags.unterminated = true;
                    strayQuote = p;
                    const char *e = findLineEnd(chars(p), chars(end));
                    rowEnd = e ? bytes(e) : end;
                    next = e ? bytes(pastLineEnd(e, chars(end), true)) : end;
                    if (e)
                        ++line;
                    if (field == column)
                        id = view(p + 1, rowEnd);
                    else if (field == cx.sexColumn)
                        sexField = view(p + 1, rowEnd);
                    else if (field == cx.birthColumn)
                        birthField = view(p + 1, rowEnd);
                    if (!validUtf8(p, rowEnd))
                        flags.undecodable = true;
                    break;
                }
                quoteBegin = p + 1;
                quoteEnd = bytes(close);
                line += countLineEnds(quoteBegin, quoteEnd);
                if (!validUtf8(quoteBegin, quoteEnd))
                    flags.undecodable = true;
                p = quoteEnd + 1;
            }
            const uchar8 *const s = p;
            while (p < end) {
                bool located = false; // p is at a special byte
#if defined(__SSE2__)
                // Sixteen bytes at a time while none of them is special.
                if (kWide && end - p >= 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    const __m128i hit =
                        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, delimiterBytes), _mm_cmpeq_epi8(x, newlineBytes)),
                                     _mm_cmpeq_epi8(x, returnBytes));
                    const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit, x)));
                    if (special == 0) {
                        p += 16;
                        continue;
                    }
                    p += std::countr_zero(special);
                    located = true;
                }
#endif
                if constexpr (std::endian::native == std::endian::little) {
                    // Eight bytes at a time while none of them is special.
                    if (!located && end - p >= 8) {
                        std::uint64_t w;
                        std::memcpy(&w, p, 8);
                        const std::uint64_t special = zeroBytes(w ^ delimiters) | zeroBytes(w ^ kNewlines)
                            | zeroBytes(w ^ kReturns) | (w & kHighBits);
                        if (special == 0) {
                            p += 8;
                            continue;
                        }
                        p += std::countr_zero(special) / 8;
                    }
                }
                // A byte the sixteen-byte test found ends the field unless
                // it is the lead of a multi-byte character.
                const std::uint8_t k = located ? std::uint8_t{*p >= 0x80 ? kHigh : kDelimiter} : classes[*p];
                if (k == kPlain) {
                    ++p;
                } else if (k == kHigh) {
                    const int n = utf8Sequence(p, end);
                    if (n == 0) {
                        flags.undecodable = true;
                        ++p;
                    } else {
                        p += n;
                    }
                } else {
                    break;
                }
            }
            const bool endsRow = p == end || *p == '\n' || *p == '\r';
            if (field == column) {
                const uchar8 *fieldEnd = p;
                if (!quoteBegin) {
                    id = view(s, fieldEnd);
                } else {
                    const std::string_view content = view(quoteBegin, quoteEnd);
                    if (fieldEnd == s && content.find('"') == std::string_view::npos) {
                        id = content;
                    } else {
                        // Escaped quotes, or text after the closing quote.
                        scratch.clear();
                        for (std::size_t i = 0; i < content.size(); ++i) {
                            scratch += content[i];
                            if (content[i] == '"')
                                ++i;
                        }
                        scratch.append(view(s, fieldEnd));
                        id = scratch;
                    }
                }
            } else if (field == cx.sexColumn || field == cx.birthColumn) {
                // Their values need no unescaping: a quote is in none of them.
                const std::string_view value = quoteBegin ? view(quoteBegin, quoteEnd) : view(s, p);
                (field == cx.sexColumn ? sexField : birthField) = value;
            }
            if (!endsRow) {
                ++field;
                ++p;
                continue;
            }
            rowEnd = p;
            next = p < end ? bytes(pastLineEnd(chars(p), chars(end), true)) : end;
            if (p < end)
                ++line;
            break;
        }
        if (field < column)
            flags.missingColumn = true;

        const DeepResult r = identity::deepCheck(id, cx.today, cx.regions);
        const DocumentResult *const doc = countRow(id, r, cx, result, document);
        ++result->rows;
        if (flags.unterminated)
            result->problems.push_back({rowLine, RowProblem::UnterminatedQuote});
        if (flags.undecodable)
            result->problems.push_back({rowLine, RowProblem::Undecodable});
        if (flags.missingColumn)
            result->problems.push_back({rowLine, RowProblem::MissingColumn});

        RowMark mark;
        mark.line = static_cast<std::uint32_t>(rowLine);
        mark.attention = identity::needsAttention(doc ? identity::outcomeOf(*doc) : identity::outcomeOf(r.verdict));
        mark.flagged = mark.attention;
        if (cx.duplicates && r.hasNumber)
            mark.key = duplicateKey(r.number);
        if (cx.write) {
            mark.start = static_cast<std::uint32_t>(out.size());
            if (flags.undecodable || strayQuote)
                appendBrokenRow(out, view(rowStart, rowEnd), strayQuote ? strayQuote - rowStart : -1, flags.undecodable,
                                delimiter, outDelimiter);
            else if (delimiter)
                out.append(view(rowStart, rowEnd));
            else
                appendField(out, view(rowStart, rowEnd), outDelimiter);
            for (int f = field + 1; f < columns; ++f)
                out += outDelimiter;
            RowWriter tail;
            appendColumns(
                {out, tail, r, doc, flags, cx, words, outDelimiter, sexField, birthField, crossText, &mark, result});
            tail.make(out, lineEnd.size());
            tail.put(lineEnd);
            tail.flushTo(out);
        } else if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
            // Counts only: the cross-check's counts still.
            crossText.clear();
            const CrossOutcome cross = appendCrossCheck(crossText, sexField, birthField, r, cx.language);
            result->unreadableValues += cross.unreadable;
            result->crossMismatches += cross.mismatch ? 1 : 0;
        }
        if (cx.rowMarks)
            result->marks.push_back(mark);
        p = next;
    }
    result->lines += line - 1;
}

} // namespace

void checkChunk(const char *data, std::size_t size, const CheckContext &cx, ChunkResult *result, std::string &scratch)
{
    if (cx.scalarScan)
        checkRows<false>(data, size, cx, result, scratch);
    else
        checkRows<true>(data, size, cx, result, scratch);
}

QByteArray annotatedHeader(QByteArray row, const CheckContext &cx)
{
    if (!cx.layout.delimiter && (row.contains(',') || row.contains('"')))
        row = '"' + row.replace("\"", "\"\"") + '"';
    const char delimiter = cx.layout.delimiter ? cx.layout.delimiter : ',';
    for (const ColumnInfo &column : kColumns) {
        const std::string_view header = columnHeader(column, cx.language);
        row += delimiter;
        row += QByteArrayView(header.data(), static_cast<qsizetype>(header.size()));
    }
    row += cx.layout.lineEnd;
    return row;
}

QString describeProblem(RowProblem problem, identity::Language language)
{
    const identity::Words::Problems &w = identity::words(language).problems;
    std::string_view text;
    switch (problem) {
    case RowProblem::UnterminatedQuote:
        text = w.unterminatedQuote;
        break;
    case RowProblem::Undecodable:
        text = w.undecodable;
        break;
    case RowProblem::MissingColumn:
        text = w.missingColumn;
        break;
    case RowProblem::LongRow:
        text = w.longRow;
        break;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace listcheck
