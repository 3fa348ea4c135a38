#include "listcheck/chunkchecker.h"

#include "identity/age.h"
#include "listcheck/crosscheck.h"
#include "listcheck/csvfields.h"
#include "listcheck/duplicates.h"
#include "listcheck/encoding.h"
#include "listcheck/regionnames.h"

#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listcheck {

using identity::DeepResult;
using identity::Verdict;

void ChunkResult::reset()
{
    out.clear();
    rows = 0;
    lines = 0;
    counts.fill(0);
    problems.clear();
    marks.clear();
    crossMismatches = 0;
    unreadableValues = 0;
}

namespace {

using uchar8 = unsigned char;

enum ByteClass : std::uint8_t { kPlain = 0, kDelimiter = 1, kNewline = 2, kHigh = 3 };

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kNewlines = kOnes * '\n';

// High bit set in each byte of v that is zero; exact for the lowest such
// byte, which is the only one looked at.
constexpr std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

qint64 countLineEnds(const uchar8 *p, const uchar8 *end)
{
    qint64 n = 0;
    const char *s = reinterpret_cast<const char *>(p);
    const char *e = reinterpret_cast<const char *>(end);
    while ((s = findByte(s, e, '\n')) != nullptr) {
        ++n;
        ++s;
    }
    return n;
}

std::string_view view(const uchar8 *b, const uchar8 *e)
{
    return {reinterpret_cast<const char *>(b), static_cast<std::size_t>(e - b)};
}

struct Words {
    std::string_view male, female, listSeparator, trimmed, normalised, checkShouldBe, undecodable, unterminated,
        missingColumn;
};

constexpr Words kChinese = {
    "男", "女", "；", "已去除首尾空白", "已转换全角字符", "校验码应为", "含无法解码的字节", "引号未闭合", "缺少号码列"};
constexpr Words kEnglish = {"male",
                            "female",
                            "; ",
                            "trimmed",
                            "normalised",
                            "check character should be ",
                            "undecodable bytes",
                            "unterminated quote",
                            "missing column"};

struct RowFlags {
    bool undecodable = false;
    bool unterminated = false;
    bool missingColumn = false;
};

// The columns up to the notes are put together in a small buffer and
// appended at once: a dozen small appends per row cost more than the rest.
class RowWriter {
public:
    void put(char c) { m_buf[m_len++] = c; }
    void put(std::string_view s)
    {
        std::memcpy(m_buf + m_len, s.data(), s.size());
        m_len += s.size();
    }
    bool fits(std::size_t n) const { return m_len + n <= sizeof m_buf; }
    void flushTo(std::string &out)
    {
        out.append(m_buf, m_len);
        m_len = 0;
    }

private:
    char m_buf[512];
    std::size_t m_len = 0;
};

// Always inlined: called from both forms of the row loop, it would
// otherwise become a call per row, which the annotated output notices.
[[gnu::always_inline]] inline void appendColumns(std::string &out, const DeepResult &r, const RowFlags &flags,
                                                 const CheckContext &cx, char delimiter)
{
    const Words &w = cx.english ? kEnglish : kChinese;
    RowWriter b; // at most 3 + 18 + 30 bytes before the names
    b.put(delimiter);
    if (r.hasNumber)
        b.put(std::string_view(r.number, 18));
    b.put(delimiter);
    b.put(identity::verdictWord(r.verdict, cx.english));

    // Names only for a number whose check character is right.
    const std::uint32_t county = r.hasNumber ? r.countyCode() : 0;
    const std::string_view prepared = r.hasNumber && cx.regions ? cx.regions->columns(county) : std::string_view();
    if (!prepared.empty() && b.fits(prepared.size() + 64)) {
        b.put(prepared);
    } else if (r.hasNumber && cx.regions) {
        b.flushTo(out);
        if (!prepared.empty()) {
            out.append(prepared);
        } else {
            for (std::uint32_t code : {identity::core::provinceKey(county), identity::core::cityKey(county), county}) {
                out += delimiter;
                appendField(out, cx.regions->name(code), delimiter);
            }
        }
    } else {
        b.put(delimiter);
        b.put(delimiter);
        b.put(delimiter);
    }

    b.put(delimiter);
    if (r.birthDate != 0) {
        const std::uint32_t d = r.birthDate;
        const std::uint32_t year = d / 10000, month = d / 100 % 100, day = d % 100;
        const char date[10] = {static_cast<char>('0' + year / 1000),
                               static_cast<char>('0' + year / 100 % 10),
                               static_cast<char>('0' + year / 10 % 10),
                               static_cast<char>('0' + year % 10),
                               '-',
                               static_cast<char>('0' + month / 10),
                               static_cast<char>('0' + month % 10),
                               '-',
                               static_cast<char>('0' + day / 10),
                               static_cast<char>('0' + day % 10)};
        b.put(std::string_view(date, 10));
    }
    b.put(delimiter);
    if (r.hasNumber)
        b.put(r.male() ? w.male : w.female);
    b.put(delimiter);
    b.flushTo(out);

    if (r.notes == identity::NoteNone && r.verdict != Verdict::BadCheck && !flags.undecodable && !flags.unterminated
        && !flags.missingColumn)
        return;
    std::string note;
    const auto add = [&](std::string_view text) {
        if (!note.empty())
            note.append(w.listSeparator);
        note.append(text);
    };
    if (flags.missingColumn)
        add(w.missingColumn);
    if (flags.unterminated)
        add(w.unterminated);
    if (flags.undecodable)
        add(w.undecodable);
    if (r.notes & identity::NoteTrimmed)
        add(w.trimmed);
    if (r.notes & identity::NoteNormalised)
        add(w.normalised);
    if (r.verdict == Verdict::BadCheck) {
        add(w.checkShouldBe);
        note += r.expectedCheck;
    }
    appendField(out, note, delimiter);
}

// The columns after the notes: the 重复 field's place (filled by the
// collector, which sees the rows in input order), 核对 and 年龄.
void appendRowChecks(std::string &out, const DeepResult &r, std::string_view sex, std::string_view birth,
                     const CheckContext &cx, char delimiter, std::string &text, RowMark *mark, ChunkResult *result)
{
    out += delimiter;
    mark->splice = static_cast<std::uint32_t>(out.size());
    out += delimiter;
    if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
        text.clear();
        const CrossOutcome cross = appendCrossCheck(text, sex, birth, r, cx.english);
        result->unreadableValues += cross.unreadable;
        if (cross.mismatch) {
            ++result->crossMismatches;
            mark->flagged = true;
            appendField(out, text, delimiter);
        }
    }
    out += delimiter;
    if (cx.ageOn != 0 && r.birthDate != 0) {
        const int age = identity::completedYears(r.birthDate, cx.ageOn);
        if (age >= 100)
            out += static_cast<char>('0' + age / 100 % 10);
        if (age >= 10)
            out += static_cast<char>('0' + age / 10 % 10);
        if (age >= 0)
            out += static_cast<char>('0' + age % 10);
    }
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
#endif
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t b = 0x80; b < 0x100; ++b)
        classes[b] = kHigh;
    classes['\n'] = kNewline;
    if (delimiter)
        classes[static_cast<uchar8>(delimiter)] = kDelimiter;

    const auto *p = reinterpret_cast<const uchar8 *>(data);
    const uchar8 *const end = p + size;
    qint64 line = 1;
    std::string &out = result->out;
    std::string crossText;

    while (p < end) {
        const uchar8 *const rowStart = p;
        const qint64 rowLine = line;
        const uchar8 *rowEnd = nullptr;
        const uchar8 *next = nullptr;
        int field = 0;
        std::string_view id;
        std::string_view sexField, birthField;
        RowFlags flags;

        for (;;) {
            const uchar8 *quoteBegin = nullptr;
            const uchar8 *quoteEnd = nullptr;
            if (delimiter && p < end && *p == '"') {
                const auto *close = reinterpret_cast<const uchar8 *>(
                    findClosingQuote(reinterpret_cast<const char *>(p + 1), reinterpret_cast<const char *>(end)));
                if (!close) {
                    // Unterminated: the row ends with this line.
                    flags.unterminated = true;
                    const auto *nl = reinterpret_cast<const uchar8 *>(
                        findByte(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(end), '\n'));
                    rowEnd = nl ? nl : end;
                    next = nl ? nl + 1 : end;
                    if (nl)
                        ++line;
                    const uchar8 *fieldEnd = rowEnd > p + 1 && rowEnd[-1] == '\r' ? rowEnd - 1 : rowEnd;
                    if (field == column)
                        id = view(p + 1, std::max(fieldEnd, p + 1));
                    else if (field == cx.sexColumn)
                        sexField = view(p + 1, std::max(fieldEnd, p + 1));
                    else if (field == cx.birthColumn)
                        birthField = view(p + 1, std::max(fieldEnd, p + 1));
                    if (!validUtf8(p, rowEnd))
                        flags.undecodable = true;
                    break;
                }
                quoteBegin = p + 1;
                quoteEnd = close;
                line += countLineEnds(quoteBegin, quoteEnd);
                if (!validUtf8(quoteBegin, quoteEnd))
                    flags.undecodable = true;
                p = close + 1;
            }
            const uchar8 *const s = p;
            while (p < end) {
                bool located = false; // p is at a special byte
#if defined(__SSE2__)
                // Sixteen bytes at a time while none of them is special.
                if (kWide && end - p >= 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    const __m128i hit =
                        _mm_or_si128(_mm_cmpeq_epi8(x, delimiterBytes), _mm_cmpeq_epi8(x, newlineBytes));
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
                        const std::uint64_t special =
                            zeroBytes(w ^ delimiters) | zeroBytes(w ^ kNewlines) | (w & kHighBits);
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
            const bool endsRow = p == end || *p == '\n';
            if (field == column) {
                const uchar8 *fieldEnd = endsRow && p > s && p[-1] == '\r' ? p - 1 : p;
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
                const uchar8 *fieldEnd = endsRow && p > s && p[-1] == '\r' ? p - 1 : p;
                const std::string_view value = quoteBegin ? view(quoteBegin, quoteEnd) : view(s, fieldEnd);
                (field == cx.sexColumn ? sexField : birthField) = value;
            }
            if (!endsRow) {
                ++field;
                ++p;
                continue;
            }
            rowEnd = p;
            next = p < end ? p + 1 : end;
            if (p < end)
                ++line;
            break;
        }
        if (rowEnd > rowStart && rowEnd[-1] == '\r' && next > rowEnd)
            --rowEnd;
        if (field < column)
            flags.missingColumn = true;

        const DeepResult r = identity::deepCheck(id, cx.today, cx.regions);
        ++result->counts[static_cast<std::size_t>(r.verdict)];
        ++result->rows;
        if (flags.unterminated)
            result->problems.push_back({rowLine, RowProblem::UnterminatedQuote});
        if (flags.undecodable)
            result->problems.push_back({rowLine, RowProblem::Undecodable});
        if (flags.missingColumn)
            result->problems.push_back({rowLine, RowProblem::MissingColumn});

        RowMark mark;
        mark.line = static_cast<std::uint32_t>(rowLine);
        mark.flagged = r.verdict != Verdict::Valid && r.verdict != Verdict::ValidUpgraded;
        if (cx.duplicates && r.hasNumber)
            mark.key = duplicateKey(r.number);
        if (cx.write) {
            mark.start = static_cast<std::uint32_t>(out.size());
            if (delimiter)
                out.append(view(rowStart, rowEnd));
            else
                appendField(out, view(rowStart, rowEnd), outDelimiter);
            for (int f = field + 1; f < columns; ++f)
                out += outDelimiter;
            appendColumns(out, r, flags, cx, outDelimiter);
            appendRowChecks(out, r, sexField, birthField, cx, outDelimiter, crossText, &mark, result);
            out.append(lineEnd);
        } else if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
            // Counts only: the cross-check's counts still.
            crossText.clear();
            const CrossOutcome cross = appendCrossCheck(crossText, sexField, birthField, r, cx.english);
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

namespace {
constexpr std::array<const char *, 11> kChineseNames = {"18位号码", "核验结果", "省",   "市",   "县",  "出生日期",
                                                        "性别",     "备注",     "重复", "核对", "年龄"};
constexpr std::array<const char *, 11> kEnglishNames = {"number18",  "verdict",     "province", "city",
                                                        "county",    "birth_date",  "sex",      "notes",
                                                        "duplicate", "cross_check", "age"};
} // namespace

std::span<const char *const> appendedColumnNames(bool english)
{
    return english ? std::span<const char *const>(kEnglishNames) : std::span<const char *const>(kChineseNames);
}

QByteArray annotatedHeader(QByteArray row, const CheckContext &cx)
{
    if (!cx.layout.delimiter && (row.contains(',') || row.contains('"')))
        row = '"' + row.replace("\"", "\"\"") + '"';
    const char delimiter = cx.layout.delimiter ? cx.layout.delimiter : ',';
    for (const char *name : appendedColumnNames(cx.english)) {
        row += delimiter;
        row += name;
    }
    row += cx.layout.lineEnd;
    return row;
}

QString describeProblem(RowProblem problem, bool english)
{
    switch (problem) {
    case RowProblem::UnterminatedQuote:
        return english ? QStringLiteral("unterminated quote; the row ends with this line")
                       : QStringLiteral("引号未闭合，该行到此行末为止");
    case RowProblem::Undecodable:
        return english ? QStringLiteral("undecodable bytes") : QStringLiteral("含无法解码的字节");
    case RowProblem::MissingColumn:
        return english ? QStringLiteral("missing column") : QStringLiteral("缺少号码所在的列");
    }
    return {};
}

} // namespace listcheck
