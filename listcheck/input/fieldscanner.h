#pragma once
// Reads CSV rows field by field by the rules of csvfields.h: a quote first
// in its field opens a quoted field (doubled quotes inside, text after the
// closing quote kept); a quote that does not close is stray and its field is
// the rest of the line; a row ends with LF, CR LF or a CR alone. The chunk
// checker reads every row with it, sixteen or eight bytes at a time, and the
// layout, the header's columns and the checked workbook read theirs with
// CsvScanner::split on top of it, so they all see the same fields.

#include "listcheck/input/csvfields.h"
#include "text/findbyte.h"
#include "text/utf8.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listcheck {

// One field of a row as read.
struct CsvField {
    enum class Kind : std::uint8_t { Plain, Quoted, Stray };

    const char *begin; // the field as it stands, quotes and all
    const char *end;
    // Plain: the field; Quoted: between the quotes, doubled quotes as they
    // stand; Stray: the rest of the line after the quote.
    const char *contentBegin;
    const char *contentEnd;
    Kind kind;
    bool last; // the row's last field

    std::string_view raw() const { return {begin, static_cast<std::size_t>(end - begin)}; }
    std::string_view content() const { return {contentBegin, static_cast<std::size_t>(contentEnd - contentBegin)}; }
    // A quoted field's text after its closing quote (quotes in it are plain
    // characters).
    std::string_view after() const
    {
        return kind == Kind::Quoted ? std::string_view(contentEnd + 1, static_cast<std::size_t>(end - contentEnd - 1))
                                    : std::string_view();
    }
    // A quoted field whose text is not its content as it stands: it holds
    // doubled quotes, or text follows the closing quote.
    bool needsUnescaping() const
    {
        return kind == Kind::Quoted && (contentEnd + 1 != end || text::containsByte(contentBegin, contentEnd, '"'));
    }
    // The field's text: the content with doubled quotes made single and the
    // text after the closing quote appended (into scratch when that changes
    // anything). A stray field's text is the rest of its line as it stands.
    // Inlined by force, its rare part not: the row loop reads the number's
    // field with it, and a field that must be made into a call's argument
    // costs the loop more than the rest of the field.
    [[gnu::always_inline]] std::string_view text(std::string &scratch) const
    {
        if (!needsUnescaping()) [[likely]]
            return content();
        return unescapedText(content(), after(), scratch);
    }
    // Views, not the field: the field stays in registers.
    [[gnu::noinline]] static std::string_view unescapedText(std::string_view content, std::string_view after,
                                                            std::string &scratch)
    {
        scratch.clear();
        appendUnescaped(scratch, content);
        scratch.append(after);
        return scratch;
    }
    // Appends quoted content with its doubled quotes made single.
    static void appendUnescaped(std::string &out, std::string_view content)
    {
        for (std::size_t i = 0; i < content.size(); ++i) {
            out += content[i];
            if (content[i] == '"')
                ++i;
        }
    }
};

// What reading one row found besides its fields.
struct CsvRow {
    const char *end = nullptr;        // where the row's text ends, before its line end
    const char *next = nullptr;       // where the next row begins
    const char *strayQuote = nullptr; // the quote of a stray field, or null
    std::size_t lineEnds = 0;         // in quoted fields, and the row's own
    int fields = 0;
    bool undecodable = false; // bytes that are not UTF-8
};

// How CsvScanner::split gives a stray field: as it stands, as the chunk
// checker reads it (the layout), or with its doubled quotes made single, as
// the header's own columns and the checked workbook's cells have always read
// it.
enum class StrayText : std::uint8_t { AsItStands, Unescaped };

// Reads rows of UTF-8 CSV with one delimiter (0: plain lines, one field a
// line, where quotes mean nothing). Holds only what the delimiter decides.
class CsvScanner {
public:
    explicit CsvScanner(char delimiter) : m_delimiter(delimiter)
    {
        for (std::size_t b = 0x80; b < 0x100; ++b)
            m_classes[b] = kHigh;
        m_classes['\n'] = kLineEnd;
        m_classes['\r'] = kLineEnd;
        if (delimiter)
            m_classes[static_cast<unsigned char>(delimiter)] = kDelimiter;
    }

    char delimiter() const { return m_delimiter; }

    // The fields of the row at the start of text, each as its text, into
    // the first of fields (kept from row to row, so that their buffers are
    // reused). Returns the number of fields; *next, when given, is where the
    // next row begins. Empty text is a row of one empty field. For the cold
    // readers: the layout, the header's columns, the checked workbook.
    std::size_t split(std::string_view text, std::vector<std::string> &fields, StrayText stray = StrayText::AsItStands,
                      std::size_t *next = nullptr) const;

    // Reads the row that starts at p (before end; at end, a row of one empty
    // field), calling onField(index, field) for each of its fields in order.
    // kWide: the sixteen-byte scan where SSE2 is built (elsewhere both forms
    // are the eight-byte one), so that the two can be compared. Inlined so
    // that the row loop around it keeps its pointers in registers.
    template <bool kWide = true, class OnField>
    [[gnu::always_inline]] inline CsvRow readRow(const char *from, const char *to, OnField &&onField) const
    {
        using uchar8 = unsigned char;
        const auto chars = [](const uchar8 *b) { return reinterpret_cast<const char *>(b); };
        const auto bytes = [](const char *c) { return reinterpret_cast<const uchar8 *>(c); };
        const char delimiter = m_delimiter;
        const std::uint64_t delimiters = kOnes * static_cast<uchar8>(delimiter);
#if defined(__SSE2__)
        // Without a delimiter, the newline stands in for it.
        const __m128i delimiterBytes = _mm_set1_epi8(delimiter ? delimiter : '\n');
        const __m128i newlineBytes = _mm_set1_epi8('\n');
        const __m128i returnBytes = _mm_set1_epi8('\r');
#endif
        const uchar8 *p = bytes(from);
        const uchar8 *const end = bytes(to);
        CsvRow row;
        for (int field = 0;; ++field) {
            const uchar8 *const begin = p;
            const uchar8 *quoteBegin = nullptr;
            const uchar8 *quoteEnd = nullptr;
            if (delimiter && p < end && *p == '"') {
                const char *close = nullptr;
                if (closeQuotedField(chars(p), to, to, true, delimiter, &close) != QuoteClose::Closed) {
                    // A stray quote: the field is the rest of the line.
                    const char *e = findLineEnd(chars(p), to);
                    row.strayQuote = chars(p);
                    row.end = e ? e : to;
                    row.next = e ? pastLineEnd(e, to, true) : to;
                    row.lineEnds += e ? 1 : 0;
                    row.fields = field + 1;
                    if (!text::validUtf8(p, bytes(row.end)))
                        row.undecodable = true;
                    onField(field, CsvField{chars(p), row.end, chars(p + 1), row.end, CsvField::Kind::Stray, true});
                    return row;
                }
                quoteBegin = p + 1;
                quoteEnd = bytes(close);
                row.lineEnds += countLineEnds(chars(quoteBegin), close);
                if (!text::validUtf8(quoteBegin, quoteEnd))
                    row.undecodable = true;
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
                const std::uint8_t k = located ? std::uint8_t{*p >= 0x80 ? kHigh : kDelimiter} : m_classes[*p];
                if (k == kPlain) {
                    ++p;
                } else if (k == kHigh) {
                    const int n = text::utf8Sequence(p, end);
                    if (n == 0) {
                        row.undecodable = true;
                        ++p;
                    } else {
                        p += n;
                    }
                } else {
                    break;
                }
            }
            const bool last = p == end || *p == '\n' || *p == '\r';
            onField(field,
                    quoteBegin ? CsvField{chars(begin), chars(p), chars(quoteBegin), chars(quoteEnd),
                                          CsvField::Kind::Quoted, last}
                               : CsvField{chars(s), chars(p), chars(s), chars(p), CsvField::Kind::Plain, last});
            if (!last) {
                ++p;
                continue;
            }
            row.end = chars(p);
            row.next = to;
            if (p < end) {
                row.next = pastLineEnd(chars(p), to, true);
                ++row.lineEnds;
            }
            row.fields = field + 1;
            return row;
        }
    }

private:
    enum ByteClass : std::uint8_t { kPlain = 0, kDelimiter = 1, kLineEnd = 2, kHigh = 3 };

    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    static constexpr std::uint64_t kNewlines = kOnes * '\n';
    static constexpr std::uint64_t kReturns = kOnes * '\r';

    // High bit set in each byte of v that is zero; exact for the lowest such
    // byte, which is the only one looked at.
    static constexpr std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

    std::array<std::uint8_t, 256> m_classes{};
    char m_delimiter;
};

} // namespace listcheck
